#!/usr/bin/env bash
# The real program on a person's own pictures, under a virtual X server (Xvfb): started on a JPEG
# and a PNG named on its command line, in folders of their own, it must show their cross-fade at
# 640x480, pixel for pixel the blend of libjpeg's own decode of the photo and the drawing's
# pixels; Esc ends it with exit code 0. Started on a truncated JPEG, it shows the failure box,
# ends with exit code 1 once the box is dismissed, and says on standard error which file it was,
# named as given, and what is wrong. Prints one PASS or FAIL line per check and exits non-zero if
# any failed.
#
#   .ci/sdl-pictures.sh            uses the build in build/ (BUILD=folder for another one)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}

scripts/need-packages xvfb xdotool x11-apps x11-utils openbox python3 python3-pil python3-numpy libjpeg-turbo-progs || exit 1
# shellcheck source=.ci/x11-session.sh
source .ci/x11-session.sh
build_program || exit 1

# The photo: the first sample as a JPEG, and what libjpeg itself decodes it to. The drawing: the
# second sample's pixels as a PNG, written by Pillow.
mkdir -p "$work/holiday" "$work/drawings"
cjpeg -quality 90 "$samples/bmp1.bmp" >"$work/holiday/IMG_2041.jpg" || fatal "cjpeg could not write the photo"
djpeg -bmp "$work/holiday/IMG_2041.jpg" >"$work/photo-decoded.bmp" || fatal "djpeg could not decode the photo"
# Debian's own Python, which has Pillow; another python3 may come first on PATH.
/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert("RGB").save(sys.argv[2])' \
  "$samples/bmp2.bmp" "$work/drawings/plan.png" || fatal "could not write the drawing as a PNG"

start_server 640x480
start_wm

# Full-screen on a 640x480 screen the picture is shown at its own size, so every pixel of it
# away from the frame rate is the blend exactly.
launch_program "$work" "$work/lumiblend.err" '^[Ll]umiblend$' holiday/IMG_2041.jpg drawings/plan.png
sleep 1.2
shot named
screenshot_check fade "$work/named.xwd" "$work/photo-decoded.bmp" "$samples/bmp2.bmp" --place 0,0,640,480 --exact
xdotool key --clearmodifiers Escape
expect_exit "Esc on the fade between a JPEG and a PNG"

# A photo cut short: the box, then exit code 1, and the file named as it was given.
head -c 20000 "$work/holiday/IMG_2041.jpg" >"$work/holiday/cut.jpg"
: >"$work/cut.err"
launch_program "$work" "$work/cut.err" '^[Ll]umiblend$' holiday/cut.jpg drawings/plan.png
sleep 1
if alive "$running"; then
  result pass "a truncated JPEG ends the start in the failure box, which waits"
else
  result fail "a truncated JPEG ends the start in the failure box, which waits"
fi
xdotool key --clearmodifiers Return
expect_exit "Return on the box after a truncated JPEG" 1 5000
if grep -qx "lumiblend: cannot load 'holiday/cut.jpg': truncated JPEG data" "$work/cut.err"; then
  result pass "standard error names the truncated JPEG as given"
else
  result fail "standard error names the truncated JPEG as given: $(cat "$work/cut.err")"
fi

finish_checks sdl-pictures.sh
