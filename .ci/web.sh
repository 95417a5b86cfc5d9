#!/usr/bin/env bash
# The program in a web page, in a real browser: builds the site with `make web`, checks under node
# that the stand-in tells names from resource numbers in wasm's memory and that every blend path
# the web build carries (SIMD128 among them) gives the plain blend's result exactly, checks that
# `make serve-web` on a port another program holds says so and exits 2, and shows the site in
# headless Chromium, driven over the DevTools protocol, and in headless Firefox ESR, driven over
# WebDriver BiDi, both by tests/web/browser_check.py (which says what it checks). The in-memory
# screen's frames it compares with come from lumiblend-frames of the Linux build, made from the
# site's own pictures. Screenshots, the frames and each browser's log stay in
# build-web/browser-check/chromium and .../firefox.
#
#   .ci/web.sh      uses build-web/ and, for the frames, build/ (WEB_BUILD and BUILD name others)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}
WEB_BUILD=${WEB_BUILD:-build-web}
work=$PWD/$WEB_BUILD/browser-check

# shellcheck source=.ci/report.sh
source .ci/report.sh

# The checks run on Debian's own Python, where Debian's python3-websocket, python3-pil and
# python3-numpy are installed.
python=/usr/bin/python3
scripts/need-packages chromium firefox-esr python3 python3-websocket python3-pil python3-numpy ||
  fatal "installing the browsers"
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

# A port held by another program: `make serve-web` there says so in one line and exits 2. The
# holder says its port once it listens, and lets it go when its input ends.
coproc holder { "$python" -c 'import socket, sys
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
print(s.getsockname()[1], flush=True); sys.stdin.read()'; }
holder_pid=$!
holder_input=${holder[1]}
read -r -t 30 port <&"${holder[0]}" || fatal "holding a port for make serve-web"
said=$(make -s serve-web WEB_BUILD="$WEB_BUILD" WEB_PORT="$port" 2>&1)
status=$?
exec {holder_input}>&-
wait "$holder_pid"
# The server's line comes after the build's, and make's own note of the failure after it.
if [ "$status" -eq 2 ] && grep -qxF "port $port is in use; set WEB_PORT" <<<"$said"; then
  result pass "make serve-web on a port in use says so and exits 2"
else
  result fail "make serve-web on a port in use says so and exits 2 (exit status $status: $said)"
fi

"$BUILD/tools/lumiblend-frames" --count 32 --pictures "$WEB_BUILD/site" --output "$work/frames" >/dev/null ||
  fatal "writing the in-memory screen's frames"
for browser in chromium firefox; do
  counted "$python" tests/web/browser_check.py --browser "$browser" --site "$WEB_BUILD/site" \
    --frames "$work/frames" --work "$work/$browser"
done
finish_report web.sh "$work"
