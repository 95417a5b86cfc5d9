#!/usr/bin/env bash
# Makes the whole program's fuzz seeds in tests/fuzz/program_seeds/ from small pictures of
# tests/data, in the input's layout that tests/fuzz/program_fuzz.cpp describes: a command line,
# a script and the two files. Run it again after changing the layout or the scripts below.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=tests/fuzz/program_seeds
rm -rf "$out"
mkdir -p "$out"

byte() {  # byte N: one byte of value N
  printf '%b' "\\0$(printf %03o "$1")"
}

# seed NAME ARGUMENTS STEPS FILE1 FILE2: ARGUMENTS (ended by \0 each) and STEPS (two bytes each:
# the frames to wait times 16 plus the kind, then the argument) in printf's escapes.
seed() {
  local arguments steps size
  arguments=$(printf '%b' "$2" | wc -c)
  steps=$(printf '%b' "$3" | wc -c)
  size=$(stat -c %s "$4")
  {
    byte "$arguments"
    printf '%b' "$2"
    byte $((steps / 2))
    printf '%b' "$3"
    byte $((size & 255))
    byte $((size >> 8))
    cat "$4" "$5"
  } >"$out/$1"
}

g=tests/data/bmp-edge/g
b=tests/data/bmp-edge/b
# Kinds: 0 activate, 1 deactivate, 2 key, 3 pointer, 4 close, 5 lose the surfaces, 6 a fault,
# 7 the clock, 8 a picture unreadable, 9 readable again.
seed esc '' '\x42\x00' "$g/rgb24-1x1.bmp" "$g/os2v1-pal4.bmp"
seed options '--windowed\0--display=1\0--no-vsync\0' '\x82\x00' "$g/rle8-allrecords.bmp" "$g/rle4-allrecords.bmp"
seed help '--help\0' '' "$g/rgb24-1x1.bmp" "$g/rgb24-1x1.bmp"
seed wrong-option '--bogus\0' '' "$g/rgb24-1x1.bmp" "$g/rgb24-1x1.bmp"
seed focus '--\0-folder\0' '\x21\x00\x00\x00\x13\x00\x12\x02\x12\x05\x31\x00\x14\x00' \
  "$g/os2v1-pal1.bmp" "$g/rgb24-1x1.bmp"
seed unreadable-picture2 '' '\x28\x03\x05\x00\x17\x40\x25\x00\x17\x40\x19\x01\x17\x40\x25\x00\x42\x00' \
  "$g/rgb24-1x1.bmp" "$g/rle8-allrecords.bmp"
seed missing-picture1 '' '\x28\x00\x05\x00\x27\x40\x49\x00\x27\x40\x25\x00' \
  "$g/os2v1-pal4.bmp" "$g/rgb24-1x1.bmp"
seed faults '' '\x16\x0b\x16\x8c\x26\x10\x26\x11\x16\x12\x16\x0e\x16\x07\x16\x13\x15\x00\x16\x12\x15\x00' \
  "$g/rgb24-1x1.bmp" "$g/os2v1-pal4.bmp"
seed setup-fails '' '\x06\x00' "$g/rgb24-1x1.bmp" "$g/rgb24-1x1.bmp"
seed bad-picture2 '' '' "$g/rgb24-1x1.bmp" "$b/rle8-too-many-rows.bmp"
