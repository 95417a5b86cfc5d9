#!/usr/bin/env bash
# The real program on the SDL screen, under a virtual X server (Xvfb). It must show the scaled
# cross-fade with the red frame rate, end on Esc (and on SIGINT and SIGTERM) with exit code 0
# within a second, and while another window has the focus show no frames and use no processor
# time, until the focus comes back and it shows the fade again, its pictures reloaded. Prints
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

work=$(mktemp -d)
failures=0
server=
running=
clock=

cleanup() {
  for pid in $running $clock $server; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

result() {  # result pass|fail what
  if [ "$1" = pass ]; then
    echo "PASS: $2"
  else
    echo "FAIL: $2"
    failures=$((failures + 1))
  fi
}

screenshot_check() {
  python3 "$check" "$@" || failures=$((failures + 1))
}

# An X server of the given size on a free display; the picture's place on it follows.
start_server() {
  stop_server
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  server=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if ! [ -s "$work/display" ]; then
    cat "$work/xvfb.log"
    echo "FAIL: Xvfb did not start"
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
  fi
}

# Starts the program among the sample pictures and waits until its window is shown and
# focused; sets `running` and `window`.
start_program() {
  (cd "$samples" && exec "$program") 2>>"$work/lumiblend.err" &
  running=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --name '^lumiblend$' | head -n1)
  if [ -z "$window" ]; then
    result fail "the program's window appears (standard error: $(cat "$work/lumiblend.err"))"
    exit 1
  fi
  timeout 10 xdotool windowfocus --sync "$window"
  # Frames under way, and the first second's frame rate on the screen.
  sleep 1.2
}

# Running, and not merely an ended process whose exit code has not been collected yet.
alive() {
  local state
  state=$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}

# Waits up to a second for the program to end; checks the time and the exit code (0 unless
# another is given).
expect_exit() {  # expect_exit what [code]
  local start now status expected=${2:-0}
  start=$(date +%s%N)
  while alive "$running"; do
    now=$(date +%s%N)
    if [ $(((now - start) / 1000000)) -gt 1000 ]; then
      result fail "$1: still running after a second"
      kill -KILL "$running" 2>/dev/null
      wait "$running" 2>/dev/null
      running=
      return
    fi
    sleep 0.01
  done
  wait "$running"
  status=$?
  now=$(date +%s%N)
  running=
  if [ "$status" -eq "$expected" ]; then
    result pass "$1: exit code $expected after $(((now - start) / 1000000)) ms"
  else
    result fail "$1: exit code $status"
  fi
}

shot() {
  xwd -root -silent >"$work/$1.xwd"
}

cpu_ticks() {  # user + system time of a process, in clock ticks
  awk '{ sub(/.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "/proc/$1/stat"
}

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

echo "== the pictures missing: the display cannot be set up"
mkdir -p "$work/empty"
: >"$work/box.err"
(cd "$work/empty" && exec "$program") 2>"$work/box.err" &
running=$!
box=
for _ in $(seq 100); do
  # The box is the one small window: the program's own covers the screen.
  for candidate in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    case "$(xdotool getwindowgeometry "$candidate")" in
      *"Geometry: 1280x1024"*) ;;
      *) box=$candidate ;;
    esac
  done
  [ -n "$box" ] && break
  sleep 0.1
done
if [ -n "$box" ] && grep -qx 'lumiblend: 初始化DirectDraw过程中出错！' "$work/box.err"; then
  result pass "a message box shows, and standard error has its text"
else
  result fail "a message box shows, and standard error has its text (got: $(cat "$work/box.err"))"
fi
[ -n "$box" ] && timeout 10 xdotool windowfocus --sync "$box" && xdotool key --clearmodifiers Return
expect_exit "dismissing the box ends the failed start" 1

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
