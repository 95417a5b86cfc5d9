#!/bin/sh
# The program loads neither fontconfig nor FreeType when it starts: the failure box opens them
# only when it is shown. ldd lists every library the dynamic loader maps at exec, and those they
# need in turn.
program=$1
if ! loaded=$(ldd "$program"); then
  echo "FAIL: ldd cannot list the libraries of $program"
  exit 1
fi
if font_libraries=$(printf '%s\n' "$loaded" | grep -E 'lib(fontconfig|freetype)\.'); then
  echo "FAIL: the program loads font libraries at exec:"
  printf '%s\n' "$font_libraries"
  exit 1
fi
echo "PASS: neither fontconfig nor FreeType is loaded at exec"
