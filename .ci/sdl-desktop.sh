#!/usr/bin/env bash
# The program on a desktop, under virtual X servers: --windowed gives a window smaller than the
# screen showing the fade; Alt+Enter and F11 switch to full-screen and back with the fade going
# on; PrintScreen writes the picture shown as a 640x480 PNG into XDG_PICTURES_DIR; another
# window's focus pauses the fade in the window until the focus comes back; full-screen
# covers exactly one of two monitors, the one --display names or else the one holding the
# pointer. Without a window manager, --windowed takes the room a frame would take and full-screen
# covers the monitor all the same; on an X server of two screens, --display=1 shows the fade on
# the second and leaves the first alone, as DISPLAY naming the second screen does without it. A
# compositor killed under the program ends it with exit code 1 and one line. Prints one PASS or FAIL line per check and exits
# non-zero if any failed.
#
# Xvfb alone cannot give SDL two monitors: SDL's X11 driver counts RandR outputs with a CRTC, not
# RandR monitors (`xrandr --setmonitor` adds monitors it never sees), Xvfb has one output, and
# its +xinerama puts every screen at 0,0. So the two monitors are Weston's: its X11 backend's two
# outputs, two windows side by side on an Xvfb, with the program on Weston's Xwayland (which
# has an output and CRTC for each) and on Wayland itself. Input goes the way a user's does,
# into Weston's windows on the outer Xvfb; screenshots are of that Xvfb.
#
#   .ci/sdl-desktop.sh          uses the build in build/ (BUILD=folder for another one)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}

scripts/need-packages xvfb xdotool x11-apps x11-utils x11-xserver-utils openbox weston xwayland \
  python3 python3-pil python3-numpy || exit 1
# shellcheck source=.ci/x11-session.sh
source .ci/x11-session.sh
build_program || exit 1

compositor=
finish() {
  # The program first: it is the compositor's client, and the compositor the server's.
  # shellcheck disable=SC2086
  end_processes $running $compositor $wm
  running=
  wm=
  cleanup
}
trap finish EXIT

# Sets X, Y, WIDTH and HEIGHT to the window's place on the screen (its inside, without the frame).
# xwininfo's, not xdotool's: under a window manager that puts a frame around the window, xdotool
# counts the frame's offset twice.
geometry() {  # geometry window
  local info
  info=$(xwininfo -id "$1")
  X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# --exclude boxes for the screen around a place, where other windows and the desktop show.
around() {  # around X,Y,W,H screen-width screen-height
  local x y w h
  IFS=, read -r x y w h <<<"$1"
  echo "--exclude 0,0,$2,$y --exclude 0,$((y + h)),$2,$(($3 - y - h))" \
       "--exclude 0,$y,$x,$h --exclude $((x + w)),$y,$(($2 - x - w)),$h"
}

# The fade shown at a place, moving on between shots taken 0.3 s (and 0.4 s) apart.
fade_at() {  # fade_at name place [screenshot_check option]...
  local name=$1 place=$2
  shift 2
  shot "$name-1"
  sleep 0.3
  shot "$name-2"
  sleep 0.1
  shot "$name-3"
  screenshot_check fade "$work/$name-1.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place "$place" "$@"
  screenshot_check differ "$work/$name-1.xwd" "$work/$name-2.xwd" "$work/$name-3.xwd" --place "$place" "$@"
}

# Waits up to 10 seconds for the window to take the geometry given, as a window manager may
# take its time to answer; then checks it.
expect_geometry() {  # expect_geometry what WxH+X+Y
  local _
  for _ in $(seq 100); do
    geometry "$window"
    [ "${WIDTH}x${HEIGHT}+$X+$Y" = "$2" ] && break
    sleep 0.1
  done
  if [ "${WIDTH}x${HEIGHT}+$X+$Y" = "$2" ]; then
    result pass "$1: the window is $2"
  else
    result fail "$1: the window is ${WIDTH}x${HEIGHT}+$X+$Y, not $2"
  fi
}

# --display naming a third monitor of two: exit code 1 before any window, and standard error
# names the monitors there are.
expect_no_monitor() {  # expect_no_monitor what exit-code standard-error
  if [ "$2" -eq 1 ] && [[ $3 == *"--display 2: there are 2 monitors (0 and 1)"* ]]; then
    result pass "$1 ends with exit code 1: $3"
  else
    result fail "$1 ends with exit code 1 and an error naming the monitors (exit code $2: $3)"
  fi
}

# A PNG screenshot read back: 640x480 8-bit RGB, every colour a 5-6-5 one widened as the window
# widens it; written out as an XWD file so that screenshot_check.py can look at the fade in it.
png_as_xwd() {  # png_as_xwd PNG XWD
  python3 "$check" png-as-xwd "$1" "$2"
}

# How many rows of the place hold a run of 200 pixels in the colour of a notice's dark band
# (24,24,24): a band shown over the picture has a dozen or more, a picture alone none.
notice_rows() {  # notice_rows XWD X,Y,W,H
  python3 "$check" notice-rows "$1" "$2"
}

# The weights at which every pixel of a 640x480 shot, away from the frame rate's text, is
# exactly the program's blend of the samples: one weight for a single frame.
one_weight() {  # one_weight XWD
  python3 "$check" one-weight "$1" "$samples/bmp1.bmp" "$samples/bmp2.bmp"
}

# ---------------------------------------------------------------------------------------------
echo "== --windowed, Alt+Enter and F11, PrintScreen (Xvfb 1920x1080, openbox)"
start_server 1920x1080
start_wm
export XDG_PICTURES_DIR=$work/pictures
mkdir -p "$XDG_PICTURES_DIR"
start_program --windowed

title=$(xdotool getwindowname "$window")
if [ "$title" = Lumiblend ]; then
  result pass "the window's title is Lumiblend"
else
  result fail "the window's title is \"$title\", not Lumiblend"
fi
geometry "$window"
windowed="${WIDTH}x${HEIGHT}+$X+$Y"
if [ "$WIDTH" -lt 1920 ] && [ "$HEIGHT" -lt 1080 ]; then
  result pass "--windowed: a window smaller than the screen ($windowed)"
else
  result fail "--windowed: a window smaller than the screen ($windowed)"
fi
# The largest window of the picture's aspect whose frame fits the work area (the whole screen
# here), in steps of 4x3; the frame is the one openbox drew.
read -r left right top bottom <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
steps=$(((1920 - left - right) / 4 < (1080 - top - bottom) / 3 ? (1920 - left - right) / 4 : (1080 - top - bottom) / 3))
if [ "${WIDTH}x${HEIGHT}" = "$((steps * 4))x$((steps * 3))" ]; then
  result pass "--windowed: the window starts as the largest of the picture's aspect that fits (${WIDTH}x${HEIGHT})"
else
  result fail "--windowed: the window starts at ${WIDTH}x${HEIGHT}, not $((steps * 4))x$((steps * 3))"
fi
place="$X,$Y,$WIDTH,$HEIGHT"
# shellcheck disable=SC2046
fade_at windowed "$place" $(around "$place" 1920 1080) --filtered

for keys in alt+Return F11; do
  xdotool key --clearmodifiers "$keys"
  expect_geometry "$keys from the window" 1920x1080+0+0
  # 1920x1080 holds no whole multiple near filling it: 1440x1080, filtered.
  wait_for_fade_at 240,0,1440,1080 --filtered || result fail "$keys: the fade shows full-screen"
  fade_at "full-$keys" 240,0,1440,1080 --filtered
  xdotool key --clearmodifiers "$keys"
  expect_geometry "$keys again, back to the window" "$windowed"
  # shellcheck disable=SC2046
  wait_for_fade_at "$place" --filtered $(around "$place" 1920 1080) || result fail "$keys: the fade shows in the window again"
  # shellcheck disable=SC2046
  fade_at "back-$keys" "$place" $(around "$place" 1920 1080) --filtered
done

for key in Print F12; do
  before=$(ls "$XDG_PICTURES_DIR")
  xdotool key --clearmodifiers "$key"
  # Written once standard error says where: the file exists from the start of the write.
  written=
  for _ in $(seq 50); do
    written=
    for file in "$XDG_PICTURES_DIR"/*; do
      [ -e "$file" ] && ! grep -qxF -e "${file##*/}" <<<"$before" && written=${file##*/} && break
    done
    [ -n "$written" ] && grep -qF "$XDG_PICTURES_DIR/$written" "$work/lumiblend.err" && break
    sleep 0.1
  done
  if [ -z "$written" ]; then
    result fail "$key writes a PNG into XDG_PICTURES_DIR (standard error: $(cat "$work/lumiblend.err"))"
    continue
  fi
  # The outcome shows over the picture, near its bottom edge, as the line is written.
  shot "notice-$key"
  rows=$(notice_rows "$work/notice-$key.xwd" "$place")
  if [ "$rows" -ge 8 ]; then
    result pass "$key: a notice shows over the picture ($rows rows of its band)"
  else
    result fail "$key: a notice shows over the picture ($rows rows of its band)"
  fi
  written=$XDG_PICTURES_DIR/$written
  name=$(basename "$written")
  if [[ $name =~ ^lumiblend-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png$ ]]; then
    result pass "$key writes $name"
  else
    result fail "$key writes a PNG named lumiblend-YYYYMMDD-HHMMSS.png, not $name"
  fi
  if grep -qF "$written" "$work/lumiblend.err"; then
    result pass "$key: standard error names $written"
  else
    result fail "$key: standard error names $written ($(cat "$work/lumiblend.err"))"
  fi
  # The weight moves with every frame composed, so the screenshot cannot be compared with a
  # later screen: it must itself be one frame, the fade at one weight in exact 5-6-5 colours.
  if message=$(png_as_xwd "$written" "$work/$key.xwd" 2>&1); then
    result pass "$key: a 640x480 PNG of widened 5-6-5 colours"
    screenshot_check fade "$work/$key.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place 0,0,640,480
    # Exactly: within the fade check's tolerance neighbouring weights look alike.
    weights=$(one_weight "$work/$key.xwd")
    if [[ $weights =~ ^[0-9]+$ ]]; then
      result pass "$key: one frame, every pixel exactly the blend at weight $weights"
    else
      result fail "$key: one frame, every pixel exactly the blend at one weight (weights that fit: $weights)"
    fi
  else
    result fail "$key: $message"
  fi
done
# The notice goes after about two seconds, leaving the fade as it was.
for _ in $(seq 100); do
  shot notice-gone
  rows=$(notice_rows "$work/notice-gone.xwd" "$place")
  [ "$rows" -eq 0 ] && break
  sleep 0.1
done
if [ "$rows" -eq 0 ]; then
  result pass "the notice is gone after two seconds"
else
  result fail "the notice is gone after two seconds ($rows rows of its band remain)"
fi
# shellcheck disable=SC2046
fade_at "after-screenshots" "$place" $(around "$place" 1920 1080) --filtered

# In a window as full-screen, another window's focus pauses the fade until the focus comes back.
start_clock 100x100+20+20
timeout 10 xdotool windowfocus --sync "$other"
wait_until_waiting || result fail "the window without the focus waits for its events"
shot paused-1
sleep 0.5
shot paused-2
# shellcheck disable=SC2046
screenshot_check same "$work/paused-1.xwd" "$work/paused-2.xwd" --place "$place" $(around "$place" 1920 1080)
timeout 10 xdotool windowfocus --sync "$window"
# shellcheck disable=SC2046
wait_for_fade_at "$place" --filtered $(around "$place" 1920 1080) || result fail "the fade shows again once the focus came back"
# shellcheck disable=SC2046
fade_at "focus-back" "$place" $(around "$place" 1920 1080) --filtered
stop_clock
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the program"

# With --scale=integer a window is a whole multiple of the picture's size: twice, which fits.
start_program --windowed --scale=integer
geometry "$window"
if [ "${WIDTH}x${HEIGHT}" = 1280x960 ]; then
  result pass "--windowed --scale=integer: the window starts at 1280x960"
else
  result fail "--windowed --scale=integer: the window starts at ${WIDTH}x${HEIGHT}, not 1280x960"
fi
place="$X,$Y,$WIDTH,$HEIGHT"
# shellcheck disable=SC2046
fade_at integer-window "$place" $(around "$place" 1920 1080)
xdotool key --clearmodifiers Escape
expect_exit "Esc ends the program run with --scale=integer"
stop_wm
unset XDG_PICTURES_DIR

# ---------------------------------------------------------------------------------------------
echo "== no window manager, as a kiosk started by xinit has none (Xvfb 1280x1024)"
start_server 1280x1024
# Nothing frames the window, so twice the picture's size fits.
start_program --windowed
expect_geometry "--windowed" 1280x960+0+32
for keys in alt+Return F11; do
  xdotool key --clearmodifiers "$keys"
  expect_geometry "$keys from the window, with nobody to answer a request for full-screen" 1280x1024+0+0
  wait_for_fade_at 0,32,1280,960 || result fail "$keys: the fade shows full-screen without a window manager"
  fade_at "kiosk-full-$keys" 0,32,1280,960
  xdotool key --clearmodifiers "$keys"
  expect_geometry "$keys again, back to the window" 1280x960+0+32
done
xdotool key --clearmodifiers Escape
expect_exit "without a window manager, Esc ends the program"

echo "== two X screens, each a monitor (Xvfb 1280x1024 and 1024x768)"
start_server 1280x1024 1024x768
screen0=$DISPLAY.0
DISPLAY=$screen0 shot screen0-before
start_program --display=1
DISPLAY=$DISPLAY.1 expect_geometry "--display=1" 1024x768+0+0
# 1024x768 holds no whole multiple of 640x480 but the picture's own size: filtered.
DISPLAY=$DISPLAY.1 fade_at screen1 0,0,1024,768 --filtered
DISPLAY=$screen0 shot screen0-during
echo "screen 0, before the program and while it runs on screen 1:"
screenshot_check same "$work/screen0-before.xwd" "$work/screen0-during.xwd" --place 0,0,1280,1024
xdotool key --clearmodifiers Escape
expect_exit "on X screen 1, Esc ends the program"
error=$(cd "$samples" && timeout 10 "$program" --display=2 2>&1 >/dev/null)
expect_no_monitor "--display=2 of two X screens" $? "$error"
# DISPLAY naming the second screen, without --display: that screen, whichever holds the pointer.
DISPLAY=$screen0 xdotool mousemove --screen 0 100 100
screen1=$DISPLAY.1
DISPLAY=$screen1 start_program
DISPLAY=$screen1 expect_geometry "DISPLAY=$screen1 without --display" 1024x768+0+0
xdotool key --clearmodifiers Escape
expect_exit "on the X screen DISPLAY names, Esc ends the program"

# ---------------------------------------------------------------------------------------------
echo "== two monitors: Weston's X11 backend, two outputs of 1280x1024 side by side"
start_server 2560x1024
outer=$DISPLAY
runtime=$work/runtime
mkdir -m 700 "$runtime"
XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --output-count=2 --width=1280 --height=1024 \
  --xwayland --socket=lumiblend-check --idle-time=0 --no-config >"$work/weston.log" 2>&1 &
compositor=$!
xwayland=
for _ in $(seq 100); do
  xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
  # The outputs' windows on the Xvfb, in the outputs' order.
  outputs=$(sed -n 's/.*x11 output .*, window id \([0-9]*\).*/\1/p' "$work/weston.log")
  [ -n "$xwayland" ] && [ "$(echo "$outputs" | wc -w)" -eq 2 ] && break
  xwayland=
  sleep 0.1
done
if [ -z "$xwayland" ]; then
  cat "$work/weston.log"
  fatal "Weston did not start"
fi
# The backend opens both outputs' windows at 0,0; the second goes beside the first, where
# Weston's layout has it.
xdotool windowmove "$(echo "$outputs" | tail -n1)" 1280 0
# Their sizes in pixels; the millimetres follow the server's resolution.
monitors=$(DISPLAY=$xwayland xrandr --listmonitors | tail -n +2 | awk '{print $3}' |
  sed 's,/[0-9]*,,g' | tr '\n' ' ')
if [ "$monitors" = "1280x1024+0+0 1280x1024+1280+0 " ]; then
  result pass "Xwayland has two monitors side by side ($monitors)"
else
  result fail "Xwayland has two monitors side by side ($monitors)"
fi
first=0,32,1280,960
second=1280,32,1280,960

# A key as the user types it: into the Weston window under the pointer.
press() {  # press output key
  DISPLAY=$outer xdotool mousemove $(($1 * 1280 + 640)) 512
  DISPLAY=$outer xdotool key "$2"
}

# Both pointers: Weston's, and Xwayland's, which X clients ask for.
point_at() {  # point_at output
  DISPLAY=$outer xdotool mousemove $(($1 * 1280 + 300)) 300
  DISPLAY=$xwayland xdotool mousemove $(($1 * 1280 + 300)) 300
}

on_xwayland() {  # on_xwayland what geometry place [option]...
  local what=$1 expected=$2 place=$3 other
  shift 3
  DISPLAY=$xwayland start_program "$@"
  DISPLAY=$xwayland expect_geometry "$what" "$expected"
  other=$([ "$place" = "$first" ] && echo 1280,0,1280,1024 || echo 0,0,1280,1024)
  runs=$((runs + 1))
  fade_at "xwayland-$runs" "$place" --exclude "$other"
  press "$([ "$place" = "$first" ] && echo 0 || echo 1)" Escape
  expect_exit "$what: Esc ends the program"
}

echo "-- on Xwayland"
runs=0
# The pointer on the other monitor, so that only --display can have chosen. Not for monitor 0:
# Weston's X window manager places a window that asks for 0,0 as one that asks for no place, on
# the monitor with the pointer, so that case is tried on Wayland below.
point_at 0
on_xwayland "--display 1" 1280x1024+1280+0 "$second" --display 1
point_at 0
on_xwayland "--display 0" 1280x1024+0+0 "$first" --display 0
for output in 1 0; do
  point_at "$output"
  on_xwayland "the pointer on monitor $output" "1280x1024+$((output * 1280))+0" \
    "$([ "$output" = 1 ] && echo "$second" || echo "$first")"
done
# No window: the error, on standard error, names the displays there are.
error=$(cd "$samples" && DISPLAY=$xwayland timeout 10 "$program" --display 2 2>&1 >/dev/null)
status=$?
expect_no_monitor "--display 2 of 2" "$status" "$error"

echo "-- on Wayland"
# SDL's own Wayland driver: named alone, wayland chooses the program's own Wayland screen
# (platform/wayland, checked by .ci/wayland.sh); in a list, the SDL screen, which tries it first.
sdl_wayland=wayland,x11
# The pointer elsewhere than the monitor --display names. Weston's panel on the other monitor
# has a clock; the rest of that monitor must stand still.
on_wayland() {  # on_wayland what pointer's-monitor expected-monitor [option]...
  local what=$1 pointer=$2 output=$3 place other
  shift 3
  point_at "$pointer"
  (cd "$samples" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=lumiblend-check SDL_VIDEODRIVER=$sdl_wayland \
    DISPLAY='' exec_program "$@") 2>>"$work/lumiblend.err" &
  running=$!
  if [ "$output" = 1 ]; then
    place=$second other=0,0,1280,1024
  else
    place=$first other=1280,0,1280,1024
  fi
  runs=$((runs + 1))
  echo "$what:"
  wait_for_fade_at "$place" --exclude "$other" || result fail "on Wayland, $what: the fade shows within 30 s"
  # Weston's own animations of a new window end; the program's frames, on the wrong monitor,
  # would not.
  local _
  for _ in $(seq 50); do
    shot still-1
    sleep 0.2
    shot still-2
    python3 "$check" same "$work/still-1.xwd" "$work/still-2.xwd" --place "$other" \
      --exclude "${other%,*,*},1280,40" >/dev/null 2>&1 && break
  done
  fade_at "wayland-$runs" "$place" --exclude "$other"
  screenshot_check same "$work/wayland-$runs-1.xwd" "$work/wayland-$runs-2.xwd" --place "$other" \
    --exclude "${other%,*,*},1280,40"
  press "$output" Escape
  expect_exit "on Wayland, $what: Esc ends the program"
}
on_wayland "--display 1, the pointer on monitor 0" 0 1 --display 1
on_wayland "--display 0, the pointer on monitor 1" 1 0 --display 0
# Without --display the compositor maps the window under the pointer, and that monitor it covers.
on_wayland "no --display, the pointer on monitor 1" 1 1

# The compositor ended while the program runs: one line in the program's words, exit code 1,
# where SDL's driver alone would have ended it as if closed.
echo "-- the compositor killed while the program runs"
: >"$work/lost.err"
(cd "$samples" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=lumiblend-check SDL_VIDEODRIVER=$sdl_wayland \
  DISPLAY='' exec_program) 2>"$work/lost.err" &
running=$!
# Frames under way, on the monitor under the pointer: the program is past its start.
wait_for_fade_at "$second" --exclude 0,0,1280,1024 || result fail "on Wayland, the fade shows before the compositor is killed"
kill -KILL "$compositor"
compositor=
expect_exit "on Wayland, the program ends when the compositor is killed" 1 10000
expected="lumiblend: the Wayland compositor at WAYLAND_DISPLAY='lumiblend-check' closed the connection"
if grep -qxF "$expected" "$work/lost.err"; then
  result pass "on Wayland, the line says the compositor closed the connection"
else
  result fail "on Wayland, the line says the compositor closed the connection (standard error: $(cat "$work/lost.err"))"
fi

finish_checks sdl-desktop
