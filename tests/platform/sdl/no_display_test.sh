#!/bin/sh
# The program where no display can be had: creating its window fails, the screen says so in one
# line on standard error, and the program ends as after any failed start, with exit code 1.
program=$1
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" >/dev/null 2>"$errors"
status=$?
lines=$(wc -l <"$errors")
cat "$errors"
if [ "$status" -ne 1 ]; then
  echo "FAIL: exit code $status, expected 1"
  exit 1
fi
if [ "$lines" -ne 1 ] || ! grep -q 'cannot open a window: no display' "$errors"; then
  echo "FAIL: expected one line saying that no window can be opened, got $lines line(s)"
  exit 1
fi
echo "PASS: no display: one line on standard error, exit code 1"
