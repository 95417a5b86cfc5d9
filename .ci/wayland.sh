#!/usr/bin/env bash
# The program on its own Wayland screen, under Weston. On Weston's headless back end, a kiosk
# without a seat: it runs, SIGTERM ends it with exit code 0, and the compositor going away ends
# it with exit code 1 and a line saying so; the window's surface covers the whole output, so that
# the black around the picture is the program's own (Weston's scene graph says where it is). On
# Weston's X11 back end inside Xvfb (the pixman renderer), screenshots of the Xvfb: the fade
# full-screen, centred on black at the output's own pixels at scale 1 and 2, in each scaling
# mode, and under the GL renderer too, whose fill around a smaller surface is not black; F11 and Alt+Enter to a window and back with the
# fade going on; F12 writes a PNG and shows its notice; another window's focus pauses the fade
# until it comes back; Esc ends it with exit code 0; with the pictures missing, the failure box
# centred on a dark screen, Return and SIGTERM ending it with exit code 1; of two outputs,
# --display 1 shows the fade on the second and --display 2 ends the start with exit code 1
# naming the outputs there are. Keys go the way a user's do, into Weston's window on the Xvfb.
# Prints one PASS or FAIL line per check and exits non-zero if any failed.
#
#   .ci/wayland.sh              uses the build in build/ (BUILD=folder for another one)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}

# The screenshot checks read through Pillow and NumPy; wqy-microhei has every character of the
# failure box's message.
scripts/need-packages xvfb xdotool x11-apps weston python3 python3-pil python3-numpy fonts-wqy-microhei ||
  exit 1
# shellcheck source=.ci/x11-session.sh
source .ci/x11-session.sh
build_program || exit 1

compositor=
other_client=
finish() {
  # The program first: it is the compositor's client, and the compositor the server's.
  # shellcheck disable=SC2086
  end_processes $running $other_client $compositor
  running=
  cleanup
}
trap finish EXIT

runtime=$work/runtime
mkdir -m 700 "$runtime"
socket=lumiblend-check

# Weston with the options given, its socket in the scratch runtime folder; waits until it takes
# connections.
start_weston() {  # start_weston option...
  stop_weston
  XDG_RUNTIME_DIR=$runtime weston "$@" --socket=$socket --idle-time=0 --no-config >"$work/weston.log" 2>&1 &
  compositor=$!
  for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && grep -q "launching '.*weston-desktop-shell'" "$work/weston.log" && return
    sleep 0.1
  done
  cat "$work/weston.log"
  fatal "Weston did not start ($*)"
}

stop_weston() {
  # shellcheck disable=SC2086
  end_processes $compositor
  compositor=
}

# The program among the sample pictures on Weston, with nothing else to go to; frames under way
# and the first second's frame rate on the screen after it.
start_on_weston() {  # start_on_weston [option]...
  (cd "$samples" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket DISPLAY='' exec_program "$@") \
    2>>"$work/lumiblend.err" &
  running=$!
  sleep 2.5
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
  screenshot_check differ "$work/$name-1.xwd" "$work/$name-2.xwd" "$work/$name-3.xwd" --place "$place"
}

# A key as the user types it: into Weston's window under the pointer.
press() {  # press key [x y]
  xdotool mousemove "${2:-960}" "${3:-540}"
  xdotool key --clearmodifiers "$1"
}

# ---------------------------------------------------------------------------------------------
echo "== Weston's headless back end: no seat, no keys"
# --debug lets weston-debug read the scene graph.
start_weston --backend=headless-backend.so --use-pixman --width=1920 --height=1080 --debug
start_on_weston
window_place=
for _ in $(seq 50); do
  window_place=$(XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket timeout 10 weston-debug -o - scene-graph 2>/dev/null |
    awk '/role xdg_toplevel.*window .Lumiblend./ { found = 1; next }
         found && /position:/ { sub(/.*position: /, ""); print; exit }')
  [ -n "$window_place" ] && break
  sleep 0.1
done
if [ "$window_place" = "(0, 0) -> (1920, 1080)" ]; then
  result pass "full-screen, the window's surface covers the output: $window_place"
else
  result fail "full-screen, the window's surface covers the output (it is at ${window_place:-no place})"
fi
if alive "$running" && [ "$(cpu_ticks "$running")" -gt 0 ]; then
  result pass "without a seat, the program runs and draws"
else
  result fail "without a seat, the program runs and draws (standard error: $(cat "$work/lumiblend.err"))"
fi
kill -TERM "$running"
expect_exit "without a seat, SIGTERM ends the program"

start_on_weston
stop_weston
expect_exit "the compositor going away ends the program" 1 5000
if grep -qx "lumiblend: the Wayland compositor at WAYLAND_DISPLAY='$socket' closed the connection" \
  "$work/lumiblend.err"; then
  result pass "the compositor going away: one line says so"
else
  result fail "the compositor going away: one line says so (standard error: $(cat "$work/lumiblend.err"))"
fi
: >"$work/lumiblend.err"

# ---------------------------------------------------------------------------------------------
echo "== Weston's X11 back end at 1920x1080, scale 1: full-screen, keys, screenshots, focus"
start_server 1920x1080
export XDG_PICTURES_DIR=$work/pictures
mkdir -p "$XDG_PICTURES_DIR"
start_weston --backend=x11-backend.so --use-pixman --width=1920 --height=1080
xdotool mousemove 960 540
start_on_weston
# Centred on the black that Weston puts around a full-screen surface smaller than its output.
full=240,0,1440,1080
fade_at full "$full" --filtered
for keys in F11 alt+Return; do
  press "$keys"
  sleep 1
  shot "window-$keys"
  # The window goes where Weston puts it; the full-screen picture is gone.
  if python3 "$check" fade "$work/window-$keys.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place "$full" \
    --filtered >/dev/null; then
    result fail "$keys: the picture is no longer full-screen"
  else
    result pass "$keys: the picture is no longer full-screen"
  fi
  press "$keys"
  sleep 1
  fade_at "back-$keys" "$full" --filtered
done

press F12
written=
for _ in $(seq 50); do
  written=$(sed -n "s/^lumiblend: screenshot written to '\(.*\)'$/\1/p" "$work/lumiblend.err")
  [ -n "$written" ] && break
  sleep 0.1
done
shot notice
rows=$(python3 "$check" notice-rows "$work/notice.xwd" "$full")
if [ "$rows" -ge 8 ]; then
  result pass "F12: a notice shows over the picture ($rows rows of its band)"
else
  result fail "F12: a notice shows over the picture ($rows rows of its band)"
fi
if [[ $written == "$XDG_PICTURES_DIR"/lumiblend-*.png ]] && [ -s "$written" ]; then
  result pass "F12 writes $written"
  if python3 "$check" png-as-xwd "$written" "$work/F12.xwd"; then
    screenshot_check fade "$work/F12.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place 0,0,640,480
  else
    result fail "F12: a 640x480 PNG of widened 5-6-5 colours"
  fi
else
  result fail "F12 writes a PNG into XDG_PICTURES_DIR (standard error: $(cat "$work/lumiblend.err"))"
fi
sleep 2.5

# Another client's window takes the focus: the fade stands still until it has gone.
XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket weston-flower >/dev/null 2>&1 &
other_client=$!
sleep 1
shot paused-1
sleep 0.5
shot paused-2
screenshot_check same "$work/paused-1.xwd" "$work/paused-2.xwd" --place "$full"
end_processes $other_client
other_client=
sleep 1
fade_at focus-back "$full" --filtered
press Escape
expect_exit "Esc ends the program"
stop_weston

echo "== Weston's X11 back end at 1920x1080: the scaling modes"
start_weston --backend=x11-backend.so --use-pixman --width=1920 --height=1080
start_on_weston --scale=integer
# Twice the picture's size, each pixel a block of four.
fade_at integer 320,60,1280,960
kill -TERM "$running"
expect_exit "--scale=integer: SIGTERM ends the program"
start_on_weston --scale=smooth
fade_at smooth "$full" --filtered
kill -TERM "$running"
expect_exit "--scale=smooth: SIGTERM ends the program"
stop_weston

echo "== Weston's X11 back end at 1920x1080, scale 2: the picture at the output's own pixels"
start_weston --backend=x11-backend.so --use-pixman --width=960 --height=540 --scale=2
start_on_weston
fade_at scale-2 "$full" --filtered
kill -TERM "$running"
expect_exit "at scale 2, SIGTERM ends the program"
stop_weston

echo "== Weston's X11 back end at 1920x1080, its GL renderer: the bars are the program's black"
# The X11 back end renders through GL (llvmpipe without a GPU) unless told --use-pixman.
start_weston --backend=x11-backend.so --width=1920 --height=1080
start_on_weston
fade_at gl "$full" --filtered
kill -TERM "$running"
expect_exit "under the GL renderer, SIGTERM ends the program"
stop_weston

# ---------------------------------------------------------------------------------------------
echo "== the failure box, the pictures missing (Weston's X11 back end at 1920x1080)"
empty=$work/empty
mkdir -p "$empty"
start_weston --backend=x11-backend.so --use-pixman --width=1920 --height=1080
show_box() {
  (cd "$empty" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket DISPLAY='' exec_program) \
    2>>"$work/lumiblend.err" &
  running=$!
  sleep 2.5
}
show_box
# Weston draws its own pointer, shown over the box: off in a corner it hides nothing of it. Its
# X11 back end moves it by the X pointer's steps, so one step across the screen puts it there.
xdotool mousemove 0 0 sleep 0.2 mousemove 1919 1079 sleep 0.3
shot box
measures=$(python3 "$check" measure-box "$work/box.xwd" "$work/box.png")
read -r x y w h <<<"$(awk '$1 == "BOX" { print $2, $3, $4, $5 }' <<<"$measures")"
read -r dark _ of <<<"$(awk '$1 == "DARK" { print $2, $3, $4 }' <<<"$measures")"
if [ -n "$x" ] && [ "$x" != none ] && [ $((2 * x + w - 1920)) -ge -2 ] && [ $((2 * x + w - 1920)) -le 2 ] &&
  [ $((2 * y + h - 1080)) -ge -2 ] && [ $((2 * y + h - 1080)) -le 2 ] && [ "$dark" = "$of" ]; then
  result pass "the box (${w}x${h}) is centred on a dark screen ($dark of $of samples black)"
else
  result fail "the box is centred on a dark screen ($measures)"
fi
press Return 1919 1079
expect_exit "Return dismisses the box and ends the program" 1
if grep -q "cannot load bmp1.bmp" "$work/lumiblend.err"; then
  result pass "standard error names the missing picture"
else
  result fail "standard error names the missing picture ($(cat "$work/lumiblend.err"))"
fi
show_box
kill -TERM "$running"
expect_exit "SIGTERM ends the program while the box is up" 1
: >"$work/lumiblend.err"
stop_weston
stop_server

# ---------------------------------------------------------------------------------------------
echo "== two outputs of 1280x1024 side by side: --display"
start_server 2560x1024
start_weston --backend=x11-backend.so --use-pixman --output-count=2 --width=1280 --height=1024
outputs=
for _ in $(seq 100); do
  outputs=$(sed -n 's/.*x11 output .*, window id \([0-9]*\).*/\1/p' "$work/weston.log")
  [ "$(echo "$outputs" | wc -w)" -eq 2 ] && break
  sleep 0.1
done
# The backend opens both outputs' windows at 0,0; the second goes beside the first, where
# Weston's layout has it.
xdotool windowmove "$(echo "$outputs" | tail -n1)" 1280 0
xdotool mousemove 640 512
start_on_weston --display 1
fade_at second 1280,32,1280,960 --exclude 0,0,1280,1024
press Escape 1920 512
expect_exit "--display 1: Esc ends the program"
error=$(cd "$samples" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket DISPLAY='' timeout 10 "$program" \
  --display 2 2>&1 >/dev/null)
status=$?
if [ "$status" -eq 1 ] && [[ $error == *"--display 2: there are 2 monitors (0 and 1)"* ]]; then
  result pass "--display 2 of two outputs ends with exit code 1: $error"
else
  result fail "--display 2 of two outputs ends with exit code 1 and names the outputs (exit code $status: $error)"
fi

finish_checks wayland
