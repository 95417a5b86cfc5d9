#!/usr/bin/env bash
# The program in a web page, in a real browser: builds the site with `make web`, checks under node
# that the stand-in tells names from resource numbers in wasm's memory and that every blend path
# the web build carries (SIMD128 among them) gives the plain blend's result exactly, and shows the site in headless Chromium, driven over the DevTools protocol by
# tests/web/browser_check.py (which says what it checks). The in-memory screen's frames it compares with come from lumiblend-frames of
# the Linux build, made from the site's own pictures. Screenshots, the frames and the browser's
# log stay in build-web/browser-check.
#
#   .ci/web.sh      uses build-web/ and, for the frames, build/ (WEB_BUILD and BUILD name others)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}
WEB_BUILD=${WEB_BUILD:-build-web}
work=$PWD/$WEB_BUILD/browser-check

# shellcheck source=.ci/report.sh
source .ci/report.sh

scripts/need-packages chromium python3 python3-pil python3-numpy || fatal "installing chromium"
make -s web WEB_BUILD="$WEB_BUILD" || fatal "make web"
node --no-experimental-fetch "$WEB_BUILD/tests/web/lumiblend-web-static-data-check.js" ||
  fatal "names and resource numbers in wasm"
node --no-experimental-fetch "$WEB_BUILD/bench/web/lumiblend-web-blend-bench.js" 20 ||
  fatal "the web build's blend paths"
make -s configure BUILD="$BUILD" || fatal "configuring $BUILD"
cmake --build "$BUILD" --target lumiblend-frames -j "$(nproc 2>/dev/null || echo 2)" >/dev/null ||
  fatal "building lumiblend-frames"

rm -rf "$work"
mkdir -p "$work/frames"
"$BUILD/tools/lumiblend-frames" --count 32 --pictures "$WEB_BUILD/site" --output "$work/frames" >/dev/null ||
  fatal "writing the in-memory screen's frames"
python3 tests/web/browser_check.py --site "$WEB_BUILD/site" --frames "$work/frames" --work "$work"
