#!/usr/bin/env bash
# The real program on the SDL screen, under a virtual X server (Xvfb). It must show the scaled
# cross-fade with the red frame rate, one weight step per display refresh (60 Hz on Xvfb),
# using well under one processor core, at 1280x1024 and at 1920x1080, in each --scale mode;
# end on Esc (and on SIGINT, SIGTERM and SIGHUP) with exit code 0 within a second, paused as
# running, and on those signals at once, by the signal, while its pictures load; and while
# another window has the focus show no frames and use no processor time, until the focus comes
# back and it shows the fade again, its pictures reloaded. With --no-vsync the fade runs far
# faster than the refresh: that run's figures are printed, not checked. On a stopped X server
# the start ends within a few seconds with exit code 1 and a line naming the display, and at
# once on SIGTERM; an X server stopped while the program runs lets a second SIGTERM end it at
# once, and one killed ends it with exit code 1 and one line in the program's words; X screens of
# 16 and 15 bits show the fade, and one of 256 colours is refused in one line. The failure box has checks of its own, in
# .ci/sdl-box.sh. Prints one PASS or FAIL line per check and exits non-zero if any failed; the
# frame-rate corner of each pacing run is kept as a PNG in $BUILD/sdl-smoke/.
#
#   .ci/sdl-smoke.sh            uses the build in build/ (BUILD=folder for another one)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}

# imagemagick turns the screenshots of 15- and 16-bit screens, which the checker does not read,
# into PNG.
scripts/need-packages xvfb xdotool x11-apps python3 python3-pil python3-numpy imagemagick || exit 1
# shellcheck source=.ci/x11-session.sh
source .ci/x11-session.sh
build_program || exit 1
weigh=$PWD/.ci/fade_weight.py
kept=$PWD/$BUILD/sdl-smoke
mkdir -p "$kept"

# Screenshots for about three seconds, each with the monotonic time before and after it, listed
# in $work/NAME.list.
sample_screen() {  # sample_screen NAME
  local end now i=0
  : >"$work/$1.list"
  end=$(($(date +%s%N) + 3000000000))
  while now=$(date +%s%N) && [ "$now" -lt "$end" ]; do
    xwd -root -silent >"$work/$1-$i.xwd"
    echo "$(awk -v n="$now" 'BEGIN { printf "%.4f", n / 1e9 }') $(date +%s.%N) $work/$1-$i.xwd" >>"$work/$1.list"
    i=$((i + 1))
  done
}

# The processor time the running program uses over two seconds, in per cent of one core.
cpu_share() {
  local before after
  before=$(cpu_ticks "$running")
  sleep 2
  after=$(cpu_ticks "$running")
  echo $(((after - before) * 100 / (2 * $(getconf CLK_TCK))))
}

# The running program's processor time, which must be well under one core.
expect_light_load() {  # expect_light_load SIZE
  local share
  share=$(cpu_share)
  if [ "$share" -le 50 ]; then
    result pass "running at $1, the program uses well under one core ($share% of one)"
  else
    result fail "running at $1, the program uses well under one core ($share% of one)"
  fi
}

# 1280x1024 takes the picture at twice its size, 1280x960, with black bands above and below.
start_server 1280x1024
place=0,32,1280,960
fade_place=$place

echo "== pacing: one weight step per refresh, then with --no-vsync"
start_program
expect_light_load 1280x1024
sample_screen paced
python3 "$weigh" crop "$work/paced-0.xwd" 0,32,320,80 "$kept/fps-paced.png"
counted python3 "$weigh" pacing "$work/paced.list" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place "$place"
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the paced program"
start_program --no-vsync
unpaced_share=$(cpu_share)
sample_screen unpaced
python3 "$weigh" crop "$work/unpaced-0.xwd" 0,32,320,80 "$kept/fps-no-vsync.png"
echo "with --no-vsync: $unpaced_share% of one core; the weight, for comparison:"
python3 "$weigh" pacing "$work/unpaced.list" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place "$place" --expect fast
echo "the frame rates shown: $kept/fps-paced.png and $kept/fps-no-vsync.png"
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the program run with --no-vsync"
rm -f "$work"/paced-*.xwd "$work"/unpaced-*.xwd

echo "== running, then Esc"
start_program
shot running1
sleep 0.3
shot running2
sleep 0.1
shot running3
screenshot_check fade "$work/running1.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place "$place"
screenshot_check differ "$work/running1.xwd" "$work/running2.xwd" "$work/running3.xwd" --place "$place"
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the program"

echo "== focus taken away by another window, then given back"
start_program
start_clock 100x100+1170+914
clock_box=1160,904,120,120
timeout 10 xdotool windowfocus --sync "$other"
wait_until_waiting || result fail "inactive, the program waits for its events"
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
fade_options=(--exclude "$clock_box")
wait_for_fade || result fail "the fade and its frame rate show again within 30 s"
fade_options=()
shot active1
sleep 0.3
shot active2
sleep 0.1
shot active3
screenshot_check fade "$work/active1.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place "$place" --exclude "$clock_box"
screenshot_check differ "$work/active1.xwd" "$work/active2.xwd" "$work/active3.xwd" --place "$place" \
  --exclude "$clock_box"
xdotool key --clearmodifiers Escape
expect_exit "Esc after the focus came back"
stop_clock

echo "== SIGTERM, SIGINT and SIGHUP"
for signal in TERM INT HUP; do
  start_program
  kill -"$signal" "$running"
  expect_exit "SIG$signal ends the program"
done

# 1920x1080 has no whole multiple that comes near filling it: 1440x1080, sharp by default (every
# pixel a block of two, a blended column or row at one edge in four), filtered with
# --scale=smooth; with --scale=integer twice the picture, 1280x960, on black. The pacing and the
# processor time hold at this size too.
echo "== a screen the picture does not fit a whole number of times"
start_server 1920x1080
fade_place=240,0,1440,1080
fade_options=(--filtered)
start_program
expect_light_load 1920x1080
sample_screen paced1080
counted python3 "$weigh" pacing "$work/paced1080.list" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place 240,0,1440,1080
rm -f "$work"/paced1080-*.xwd
shot sharp
screenshot_check fade "$work/sharp.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place 240,0,1440,1080 --filtered
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the program"
start_program --scale=smooth
shot smooth
screenshot_check fade "$work/smooth.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place 240,0,1440,1080 --filtered
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the program run with --scale=smooth"
fade_place=320,60,1280,960
fade_options=()
start_program --scale=integer
shot integer
screenshot_check fade "$work/integer.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place 320,60,1280,960
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the program run with --scale=integer"
fade_place=240,0,1440,1080
fade_options=(--filtered)

# Two pictures of 8000x8000 in 32 bits (250 MB each, just within the reader's limit), sparse:
# black, and nothing on the disk. Loading them takes long enough to be caught at it.
python3 - "$work/large" <<'PICTURES'
import os, struct, sys
folder = sys.argv[1]
os.makedirs(folder)
width = height = 8000
pixels = width * height * 4
header = b"BM" + struct.pack("<IHHI", 54 + pixels, 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, pixels, 2835, 2835, 0, 0)
with open(os.path.join(folder, "bmp1.bmp"), "wb") as picture:
    picture.write(header)
    picture.truncate(54 + pixels)
os.link(os.path.join(folder, "bmp1.bmp"), os.path.join(folder, "bmp2.bmp"))
PICTURES

# Waits until the running program has a picture open: it is loading them.
wait_until_loading() {
  local _ descriptor
  for _ in $(seq 1000); do
    for descriptor in "/proc/$running/fd/"*; do
      [[ $(readlink "$descriptor" 2>/dev/null) =~ bmp[12]\.bmp ]] && return 0
    done
    sleep 0.01
  done
  return 1
}

# Before the program reads its events a terminating signal ends it at once, by that signal;
# after, it is a close request, also while the fade is paused and the program sleeps.
echo "== SIGTERM, SIGINT and SIGHUP while the pictures load, and while the fade is paused"
for signal in TERM INT HUP; do
  (cd "$work/large" && exec_program) 2>>"$work/lumiblend.err" &
  running=$!
  if wait_until_loading; then
    kill -"$signal" "$running"
    expect_exit "SIG$signal while the pictures load ends the program at once" $((128 + $(kill -l "$signal")))
  else
    result fail "SIG$signal while the pictures load: the program was never seen loading them"
    end_processes "$running"
  fi
  start_program
  start_clock 100x100+1170+914
  timeout 10 xdotool windowfocus --sync "$other"
  wait_until_waiting || result fail "SIG$signal while the fade is paused: the program waits for its events"
  kill -"$signal" "$running"
  expect_exit "SIG$signal while the fade is paused ends the program"
  stop_clock
done

# A stopped X server takes connections and never answers them: the start ends after a few
# seconds naming the display, or at once on a signal. Going on, the server is continued first,
# or nothing could end it.
echo "== a display that does not answer: a stopped X server"
kill -STOP "$server"
(cd "$samples" && exec_program) 2>"$work/silent.err" &
running=$!
expect_exit "a stopped X server ends the start" 1 10000
if grep -qF "cannot open a window: the X server at DISPLAY='$DISPLAY' did not answer within 5 seconds" "$work/silent.err"; then
  result pass "the line names the display that did not answer"
else
  result fail "the line names the display that did not answer (standard error: $(cat "$work/silent.err"))"
fi
(cd "$samples" && exec_program) 2>/dev/null &
running=$!
wait_until_waiting || result fail "the start waits on the stopped X server"
kill -TERM "$running"
expect_exit "SIGTERM ends the start on a stopped X server at once" 143
kill -CONT "$server"

# The X server stopped while the program runs: the program waits on it for ever, and cannot take
# a close request. A second SIGTERM ends it at once, a single one once it has gone unanswered
# for 3 seconds, both by the signal.
# Waits until the program's handler has taken the signal sent: a second one sent before would be
# the same signal, still pending.
wait_until_signal_taken() {
  local _
  for _ in $(seq 500); do
    grep -qE '^ShdPnd:\s*0+$' "/proc/$running/status" 2>/dev/null && return 0
    sleep 0.01
  done
  return 1
}
echo "== the X server stopped while the program runs"
for signals in 2 1; do
  launch_program "$samples" "$work/frozen.err" '^[Ll]umiblend$'
  kill -STOP "$server"
  if wait_until_waiting; then
    kill -TERM "$running"
    if [ "$signals" = 2 ]; then
      wait_until_signal_taken
      kill -TERM "$running"
      expect_exit "on a stopped X server a second SIGTERM ends the program at once" 143 2000
    else
      expect_exit "on a stopped X server one SIGTERM ends the program after 3 s unanswered" 143 10000
    fi
  else
    result fail "on a stopped X server the program waits on it"
    end_processes "$running"
  fi
  kill -CONT "$server"
done

# X screens of 16 and 15 bits show the picture's own pixels: at twice its size, exactly the fade.
for depth in 16 15; do
  echo "== an X screen of $depth bits"
  start_server "1280x1024x$depth"
  launch_program "$samples" "$work/lumiblend.err" '^[Ll]umiblend$'
  shown=
  for _ in $(seq 100); do
    xwd -root -silent >"$work/depth.xwd" && convert "xwd:$work/depth.xwd" "$work/depth-$depth.png" &&
      python3 "$check" fade "$work/depth-$depth.png" "$samples/bmp1.bmp" "$samples/bmp2.bmp" \
        --place 0,32,1280,960 >/dev/null 2>&1 && shown=1 && break
    sleep 0.2
  done
  [ -n "$shown" ] || result fail "at $depth bits, the fade shows within 30 s"
  screenshot_check fade "$work/depth-$depth.png" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place 0,32,1280,960
  xdotool key --clearmodifiers Escape
  expect_exit "at $depth bits, Esc ends the program"
done

# A desktop of 256 colours cannot show the program's 16-bit pictures: one line saying so, exit 1.
echo "== an X screen of 256 colours"
start_server 1280x1024x8
(cd "$samples" && exec_program) 2>"$work/colours.err" &
running=$!
expect_exit "the program refuses a desktop of 256 colours" 1 10000
expected="lumiblend: cannot open a window: the desktop shows only 256 colours; Lumiblend needs 15-bit colour or more"
if [ "$(cat "$work/colours.err")" = "$expected" ]; then
  result pass "the one line says the desktop shows too few colours"
else
  result fail "the one line says the desktop shows too few colours (standard error: $(cat "$work/colours.err"))"
fi
start_server 1280x1024

# The X server killed while the program runs: one line in the program's words, exit code 1.
echo "== the X server killed while the program runs"
launch_program "$samples" "$work/lost.err" '^[Ll]umiblend$'
kill -KILL "$server"
expect_exit "the program ends when its X server is killed" 1 10000
server=
expected="lumiblend: the X server at DISPLAY='$DISPLAY' closed the connection"
if [ "$(cat "$work/lost.err")" = "$expected" ]; then
  result pass "the one line says the X server closed the connection, without a carriage return"
else
  result fail "the one line says the X server closed the connection (standard error: $(cat -A "$work/lost.err"))"
fi

finish_checks sdl-smoke
