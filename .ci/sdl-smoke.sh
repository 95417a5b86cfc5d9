#!/usr/bin/env bash
# The real program on the SDL screen, under a virtual X server (Xvfb). It must show the scaled
# cross-fade with the red frame rate, end on Esc (and on SIGINT and SIGTERM) with exit code 0
# within a second, and while another window has the focus show no frames and use no processor
# time, until the focus comes back and it shows the fade again, its pictures reloaded. The
# failure box has checks of its own, in .ci/sdl-box.sh. Prints
# one PASS or FAIL line per check and exits non-zero if any failed.
#
#   .ci/sdl-smoke.sh            uses the build in build/ (BUILD=folder for another one)
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}

scripts/need-packages xvfb xdotool x11-apps python3 || exit 1
make -s configure BUILD="$BUILD" || exit 1
cmake --build "$BUILD" --target lumiblend samples -j "$(nproc 2>/dev/null || echo 2)" >/dev/null || {
  echo "FAIL: building lumiblend and the sample pictures"
  exit 1
}
program=$PWD/$BUILD/shell/lumiblend
samples=$PWD/$BUILD/samples
check=$PWD/.ci/screenshot_check.py

# shellcheck source=.ci/x11-session.sh
source .ci/x11-session.sh

# 1280x1024 takes the picture at twice its size, 1280x960, with black bands above and below.
start_server 1280x1024
place=0,32,1280,960

echo "== running, then Esc"
start_program
shot running1
sleep 0.3
shot running2
screenshot_check fade "$work/running1.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place "$place"
screenshot_check differ "$work/running1.xwd" "$work/running2.xwd" --place "$place"
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the program"

echo "== focus taken away by another window, then given back"
start_program
xclock -geometry 100x100+1170+914 -update 1 &
clock=$!
clock_box=1160,904,120,120
other=$(timeout 10 xdotool search --sync --onlyvisible --classname xclock | head -n1)
timeout 10 xdotool windowfocus --sync "$other"
sleep 0.5
shot inactive1
before=$(cpu_ticks "$running")
sleep 1
after=$(cpu_ticks "$running")
shot inactive2
screenshot_check same "$work/inactive1.xwd" "$work/inactive2.xwd" --place "$place" --exclude "$clock_box"
if [ $((after - before)) -le 1 ]; then
  result pass "inactive, the program uses no processor time ($((after - before)) clock ticks in 1 s)"
else
  result fail "inactive, the program uses no processor time ($((after - before)) clock ticks in 1 s)"
fi
timeout 10 xdotool windowfocus --sync "$window"
sleep 1.2
shot active1
sleep 0.3
shot active2
screenshot_check fade "$work/active1.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place "$place" --exclude "$clock_box"
screenshot_check differ "$work/active1.xwd" "$work/active2.xwd" --place "$place" --exclude "$clock_box"
xdotool key --clearmodifiers Escape
expect_exit "Esc after the focus came back"
kill "$clock" 2>/dev/null
wait "$clock" 2>/dev/null
clock=

echo "== SIGTERM and SIGINT"
for signal in TERM INT; do
  start_program
  kill -"$signal" "$running"
  expect_exit "SIG$signal ends the program"
done

# 1920x1080 has no whole multiple that comes near filling it: 1440x1080, filtered.
echo "== a screen the picture does not fit a whole number of times"
start_server 1920x1080
start_program
shot filtered
screenshot_check fade "$work/filtered.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place 240,0,1440,1080 --filtered
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the program"

if [ -s "$work/lumiblend.err" ]; then
  echo "-- the program's standard error:"
  cat "$work/lumiblend.err"
fi
if [ "$failures" -ne 0 ]; then
  echo "sdl-smoke: $failures check(s) failed"
  exit 1
fi
echo "sdl-smoke: all checks passed"
