#!/bin/sh
# The program where no display can be had: creating its window fails, the screen says so in one
# line on standard error, and the program ends as after any failed start, with exit code 1. With
# no display named the line says so, and tells an empty variable from one that is unset; with one
# named where no X server listens, it names it.
program=$1
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
failed=0

expect_one_line() {  # expect_one_line WHAT TEXT [VARIABLE=VALUE]...
  what=$1
  text=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" "$program" >/dev/null 2>"$errors"
  status=$?
  lines=$(wc -l <"$errors")
  cat "$errors"
  if [ "$status" -ne 1 ]; then
    echo "FAIL: $what: exit code $status, expected 1"
    failed=1
  elif [ "$lines" -ne 1 ] || ! grep -qF "cannot open a window: $text" "$errors"; then
    echo "FAIL: $what: expected one line saying \"cannot open a window: $text\", got $lines line(s)"
    failed=1
  else
    echo "PASS: $what: one line on standard error, exit code 1"
  fi
}

expect_one_line "no display" "no display (DISPLAY and WAYLAND_DISPLAY are unset)"
expect_one_line "an empty DISPLAY" "no display (DISPLAY is set but empty and WAYLAND_DISPLAY is unset)" DISPLAY=
expect_one_line "both empty" "no display (DISPLAY and WAYLAND_DISPLAY are set but empty)" DISPLAY= WAYLAND_DISPLAY=
expect_one_line "an empty WAYLAND_DISPLAY" "no display (DISPLAY is unset and WAYLAND_DISPLAY is set but empty)" \
  WAYLAND_DISPLAY=
expect_one_line "an X server that cannot be reached" "cannot connect to the X server at DISPLAY=':4093'" DISPLAY=:4093
exit $failed
