#!/usr/bin/env bash
# The SDL screen's failure box, under a virtual X server (Xvfb, 1280x1024, no window manager).
# With the pictures missing, the program must show its box centred on a dark screen, the text
# legible (read back from a screenshot by OCR: the message in Chinese, its cause in English, the
# title Lumiblend; on a screen of 16 bits too), end with exit code 1 once Return,
# keypad Enter, Space or Esc dismisses it or OK is clicked (and not on a click beside OK), end on
# SIGTERM, SIGINT and a close request while the box is up, and name the missing picture on
# standard error. Prints one PASS or FAIL line per check and exits non-zero if any failed.
#
#   .ci/sdl-box.sh                    uses the build in build/ (BUILD=folder for another one)
#   LUMIBLEND_WESTON=1 .ci/sdl-box.sh also shows the box on Weston (its X11 backend inside the
#                                     Xvfb) and reads it back; screenshots stay in build/box-check/
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}

# python3 writes the screenshots as PNG for tesseract itself, and sends the close request with
# python3-xlib; wqy-microhei has every character of the message.
packages=(xvfb xdotool x11-apps python3 python3-pil python3-numpy python3-xlib tesseract-ocr tesseract-ocr-chi-sim fonts-wqy-microhei)
[ "${LUMIBLEND_WESTON:-}" = 1 ] && packages+=(weston)
packages+=(imagemagick)
scripts/need-packages "${packages[@]}" || exit 1
# shellcheck source=.ci/x11-session.sh
source .ci/x11-session.sh
build_program || exit 1
keep=$PWD/$BUILD/box-check
mkdir -p "$keep"

# The program starts among no pictures at all.
empty=$work/empty
samples=$empty
mkdir -p "$empty"

# Finds the box on a screenshot and writes it as PNG (and the whole screen, when asked); prints
# "BOX x y w h", "BUTTON x y w h" (the OK button, by its blue frame) and "DARK n of m" (how many
# samples outside the box are black).
measure_box() {  # measure_box SHOT.xwd CROP.png [WHOLE.png]
  python3 "$check" measure-box "$@"
}

# Reads the box's text back and checks it holds the message: "DirectDraw" and at least six of
# the eight Chinese characters (OCR may miss one or two); under it the cause standard error
# gave, in English; in the title band the program's name, as the program passes no caption.
# The button is found by its frame.
read_back() {  # read_back what CROP.png
  local text chinese found=0 character
  # Two of tesseract's layouts, each of which misses a line the other reads on some screens.
  text=$(for layout in 4 6; do tesseract "$2" - -l chi_sim+eng --psm "$layout" 2>/dev/null; done | tr -d ' \n')
  if [[ $text == *Lumiblend* ]]; then
    result pass "$1: OCR reads the title, Lumiblend"
  else
    result fail "$1: OCR reads the title, Lumiblend: $text"
  fi
  if [[ $text == *cannotloadbmp1.bmp* && $text == *nosuchfile* ]]; then
    result pass "$1: OCR reads the cause standard error gave"
  else
    result fail "$1: OCR reads the cause standard error gave: $text"
  fi
  chinese=初始化过程中出错
  for ((i = 0; i < ${#chinese}; i++)); do
    character=${chinese:i:1}
    [[ $text == *"$character"* ]] && found=$((found + 1))
  done
  if [[ $text == *DirectDraw* ]] && [ "$found" -ge 6 ]; then
    result pass "$1: OCR reads the message ($found of 8 Chinese characters, and DirectDraw): $text"
  else
    result fail "$1: OCR reads the message ($found of 8 Chinese characters): $text"
  fi
}

# Starts the program in a folder without pictures and waits until the box has been drawn.
start_box() {
  : >"$work/box.err"
  launch_program "$empty" "$work/box.err" '^lumiblend$'
  wait_for_box
}

# Waits up to 10 seconds for the box on the screen: the message goes to standard error just
# before the box is drawn.
wait_for_box() {
  local _ x
  for _ in $(seq 100); do
    if grep -q 'DirectDraw' "$work/box.err"; then
      shot waiting
      read -r x _ <<<"$(measure_box "$work/waiting.xwd" "$work/waiting.png" | box_line BOX)"
      [ -n "$x" ] && [ "$x" != none ] && return
    fi
    sleep 0.1
  done
  result fail "the box is on the screen within 10 s (standard error: $(cat "$work/box.err"))"
}

# Standard error names the missing picture, where it was looked for and why, and the box showed.
check_errors() {  # check_errors what
  if grep -qx "lumiblend: cannot load bmp1.bmp from $empty: no such file" "$work/box.err"; then
    result pass "$1: standard error names bmp1.bmp, its folder and the reason"
  else
    result fail "$1: standard error names bmp1.bmp, its folder and the reason: $(cat "$work/box.err")"
  fi
  if grep -q 'cannot show the message box' "$work/box.err"; then
    result fail "$1: the box was shown: $(grep 'cannot show' "$work/box.err")"
  fi
}

# Asks the window to close as a window manager does when its close button is clicked.
close_request() {  # close_request WINDOW
  # Debian's own python3, which python3-xlib is installed for (another may come first on PATH).
  /usr/bin/python3 "$check" close-request "$1"
}

box_line() {  # box_line KEY < measure_box output: the values after KEY
  awk -v key="$1" '$1 == key { $1 = ""; print substr($0, 2) }'
}

# Checks the box's place on the screen: found, centred, and the screen around it dark.
check_place() {  # check_place what MEASURES screen-width screen-height
  local x y w h dark of
  read -r x y w h <<<"$(box_line BOX <<<"$2")"
  read -r dark _ of <<<"$(box_line DARK <<<"$2")"
  if [ "$x" = none ] || [ -z "$x" ]; then
    result fail "$1: a box is on the screen"
    return
  fi
  local right=$(($3 - x - w)) bottom=$(($4 - y - h))
  if [ $((x - right)) -ge -2 ] && [ $((x - right)) -le 2 ] && [ $((y - bottom)) -ge -2 ] && [ $((y - bottom)) -le 2 ]; then
    result pass "$1: the box (${w}x${h}) is centred on the ${3}x${4} screen"
  else
    result fail "$1: the box (${w}x${h} at $x,$y) is centred on the ${3}x${4} screen"
  fi
  if [ "$dark" = "$of" ]; then
    result pass "$1: the screen around the box is dark ($dark of $of samples black)"
  else
    result fail "$1: the screen around the box is dark ($dark of $of samples black)"
  fi
}

start_server 1280x1024

echo "== the box, read back, then Return"
start_box
shot box
measures=$(measure_box "$work/box.xwd" "$keep/box.png" "$keep/screen.png")
check_place "1280x1024" "$measures" 1280 1024
read_back "1280x1024" "$keep/box.png"
xdotool key --clearmodifiers Return
expect_exit "Return dismisses the box and ends the program" 1
check_errors "Return"

echo "== keypad Enter, Space and Esc dismiss it too"
for key in KP_Enter space Escape; do
  start_box
  xdotool key --clearmodifiers "$key"
  expect_exit "$key dismisses the box" 1
done

echo "== a click on OK, and not beside it"
start_box
shot click
read -r bx by bw bh <<<"$(measure_box "$work/click.xwd" "$work/click.png" | box_line BUTTON)"
if [ -z "${bx:-}" ] || [ "$bx" = none ]; then
  result fail "the OK button is found on the screen"
  kill "$running"
  wait "$running" 2>/dev/null
  running=
else
  result pass "the OK button is found on the screen (${bw}x${bh} at $bx,$by)"
  # Beside the button, on the box: nothing happens.
  xdotool mousemove --sync $((bx - 40)) $((by + bh / 2)) click 1
  sleep 0.5
  if alive "$running"; then
    result pass "a click beside OK leaves the box up"
  else
    result fail "a click beside OK leaves the box up"
  fi
  xdotool mousemove --sync $((bx + bw / 2)) $((by + bh / 2))
  sleep 0.2
  shot hover
  measure_box "$work/hover.xwd" "$keep/hover.png" >/dev/null
  xdotool click 1
  expect_exit "a click on OK dismisses the box" 1
fi

echo "== SIGTERM, SIGINT and a close request while the box is up"
for signal in TERM INT; do
  start_box
  kill -"$signal" "$running"
  expect_exit "SIG$signal ends the program while the box is up" 1
done
start_box
close_request "$window"
expect_exit "a close request ends the program while the box is up" 1 10000

echo "== a screen of another shape"
start_server 1920x1080
start_box
shot wide
measures=$(measure_box "$work/wide.xwd" "$keep/wide.png")
check_place "1920x1080" "$measures" 1920 1080
read_back "1920x1080" "$keep/wide.png"
xdotool key --clearmodifiers Return
expect_exit "Return dismisses the box" 1

# On an X screen of 16 bits the box is drawn in 32 and packed; imagemagick turns the screenshots,
# which the checker does not read, into PNG.
echo "== an X screen of 16 bits"
start_server 1280x1024x16
: >"$work/box.err"
launch_program "$empty" "$work/box.err" '^lumiblend$'
x=none
for _ in $(seq 100); do
  if grep -q 'DirectDraw' "$work/box.err"; then
    xwd -root -silent >"$work/deep.xwd" && convert "xwd:$work/deep.xwd" "$work/deep.png"
    read -r x _ <<<"$(measure_box "$work/deep.png" "$keep/box-16.png" | box_line BOX)"
    [ -n "$x" ] && [ "$x" != none ] && break
  fi
  sleep 0.1
done
if [ -n "$x" ] && [ "$x" != none ]; then
  read_back "16 bits" "$keep/box-16.png"
else
  result fail "16 bits: the box is on the screen within 10 s (standard error: $(cat "$work/box.err"))"
fi
xdotool key --clearmodifiers Return
expect_exit "16 bits: Return dismisses the box" 1

if [ "${LUMIBLEND_WESTON:-}" = 1 ]; then
  echo "== on Weston (its X11 backend inside the Xvfb), by Wayland"
  start_server 1280x1024
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=x11-backend.so --use-pixman --width=1280 --height=1024 --socket=lumiblend-box \
    --idle-time=0 >"$work/weston.log" 2>&1 &
  compositor=$!
  trap 'kill "$compositor" 2>/dev/null; cleanup' EXIT
  for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/lumiblend-box" ] && break
    sleep 0.1
  done
  # Weston draws its pointer; off in a corner it hides nothing of the box.
  xdotool mousemove 1279 1023
  : >"$work/box.err"
  (cd "$empty" && unset DISPLAY && WAYLAND_DISPLAY=lumiblend-box SDL_VIDEODRIVER=wayland,x11 exec_program) \
    2>"$work/box.err" &
  running=$!
  wait_for_box
  shot weston
  measures=$(measure_box "$work/weston.xwd" "$keep/weston-box.png" "$keep/weston.png")
  read_back "Weston" "$keep/weston-box.png"
  # Weston's window on the X server takes the keys to its seat.
  xdotool search --sync --onlyvisible --class weston windowfocus --sync key --clearmodifiers Return 2>/dev/null
  expect_exit "Return dismisses the box on Weston" 1
  check_errors "Weston"
  end_processes "$compositor"
fi

if [ "$failures" -ne 0 ]; then
  echo "-- the program's last standard error:"
  cat "$work/box.err"
fi
finish_report sdl-box "screenshots in $keep"
