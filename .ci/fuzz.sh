#!/usr/bin/env bash
# Fuzzes, with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, for a bounded time
# (FUZZ_SECONDS for each, 60 by default; they run side by side):
# - the BMP reader, and the scaling of every picture it decodes, seeded with the test data;
# - the picture reader: every kind the libraries decode, seeded with a small file of each kind
#   and variant, written by make_picture_seeds;
# - the whole program: a command line, a script of keys, focus changes, surface losses, faults
#   and unreadable pictures, and the two picture files, run through WinMain on the in-memory
#   screen, seeded with tests/fuzz/program_seeds.
# Each prints its executions and their rate, one beside the other. A run of the whole program is
# mostly the program's own work on its two pictures (scaling them to 640x480 and converting them
# to 16 bits, at the start and after every loss), so that is what is kept out of the coverage
# below, and the pictures are kept in memory (tests/fuzz/program_fuzz.cpp).
# A crash, a leak, a timeout or an allocation beyond the limits fails the run and leaves the
# input in build-fuzz/; replay it with `build-fuzz/bmp_reader_fuzz <file>`,
# `build-fuzz/program_fuzz <file>` or `build-fuzz/picture_reader_fuzz <file>` (or, built by g++,
# `lumiblend_bmp_reader_replay`, `lumiblend_program_replay` or `lumiblend_picture_reader_replay`).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/need-packages clang libclang-rt-14-dev

seconds="${FUZZ_SECONDS:-60}"
out=build-fuzz
mkdir -p "$out/objects" "$out/corpus" "$out/program-corpus"

# The commas separate the sanitizers within one option, not the options.
# shellcheck disable=SC2054
flags=(-std=c++20 -g -Wall -Wextra -Wpedantic -Werror -I. -Iplatform/include -fsanitize=address,undefined
  -fno-sanitize-recover=all)
# compile SOURCE FLAGS...: one object in $out/objects, in the background; built waits for them.
building=()
compile() {
  local source=$1
  shift
  clang++ "${flags[@]}" "$@" -c "$source" -o "$out/objects/$(echo "$source" | tr / -).o" &
  building+=($!)
}
built() {
  local pid failed=0
  for pid in "${building[@]}"; do
    wait "$pid" || failed=1
  done
  building=()
  return "$failed"
}
objects() {  # objects SOURCE...: the objects compile made of them
  local source
  for source in "$@"; do
    echo "$out/objects/$(echo "$source" | tr / -).o"
  done
}

# The filter and the blend kernels run under the sanitizers on every input but are not
# instrumented for coverage: that would make each input several times slower, and it is the
# reader and the program's paths that inputs steer.
kernels=(platform/bmp/resample.cpp render/blend/blend.cpp render/blend/blend_paths.cpp render/blend/blend_sse2.cpp
  render/blend/blend_avx2.cpp render/blend/blend_avx512.cpp)
compile platform/bmp/resample.cpp -O2
compile render/blend/blend.cpp -O2 -DLUMIBLEND_BLEND_X86_64
compile render/blend/blend_paths.cpp -O2 -DLUMIBLEND_BLEND_X86_64
compile render/blend/blend_sse2.cpp -O2 -DLUMIBLEND_BLEND_X86_64 -msse2
compile render/blend/blend_avx2.cpp -O2 -DLUMIBLEND_BLEND_X86_64 -mavx2
compile render/blend/blend_avx512.cpp -O2 -DLUMIBLEND_BLEND_X86_64 -mavx512f -mavx512bw
# The program's own code and the stand-in on the in-memory screen, without the start-up (the
# target is its own) and the filter (above).
program=()
for source in shell/*.cpp display/*.cpp images/*.cpp render/frame.cpp render/frame_rate.cpp \
  platform/memory/*.cpp platform/screen/*.cpp platform/kernel/*.cpp platform/winmm/*.cpp platform/bmp/*.cpp \
  platform/pictures/*.cpp \
  platform/gdi/*.cpp platform/user/*.cpp platform/ddraw/*.cpp platform/startup/*.cpp; do
  case $source in
  platform/startup/startup.cpp | platform/bmp/resample.cpp | platform/user/code_page_936_web.cpp) ;;
  *) program+=("$source") ;;
  esac
done
# The blitter's per-pixel loops and the standard library's code (the fills and copies of the
# pictures' buffers) are left out of the coverage for the same reason: every picture goes
# through them at least twice a run, and no input steers them but by their size.
for source in "${program[@]}"; do
  compile "$source" -O1 -fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=tests/fuzz/pixel_loops.ignore
done
built
clang++ "${flags[@]}" -O1 -fsanitize=fuzzer platform/bmp/bmp_reader.cpp tests/fuzz/bmp_reader_fuzz.cpp \
  "$(objects platform/bmp/resample.cpp)" -o "$out/bmp_reader_fuzz" &
building+=($!)
mapfile -t linked < <(objects "${program[@]}" "${kernels[@]}")
clang++ "${flags[@]}" -O1 -fsanitize=fuzzer tests/fuzz/program_fuzz.cpp "${linked[@]}" -ldl -o "$out/program_fuzz" &
building+=($!)
# The picture reader with its decoders, which open the image libraries themselves; the libraries
# are not instrumented, but every byte they hand back is read by instrumented code. Its seeds
# come from the libraries' own encoders.
clang++ "${flags[@]}" -O1 -fsanitize=fuzzer platform/pictures/*.cpp platform/bmp/bmp_reader.cpp \
  tests/fuzz/picture_reader_fuzz.cpp -ldl -o "$out/picture_reader_fuzz" &
building+=($!)
clang++ "${flags[@]}" -O1 tests/fuzz/make_picture_seeds.cpp tests/platform/pictures/picture_encoders.cpp \
  -lpng16 -ljpeg -lgif -lwebp -o "$out/make_picture_seeds" &
building+=($!)
built

# The reader's seeds: every test file that fits in one input (the two full-size pictures do
# not, and the replay test covers them).
reader_max_len=65536
rm -rf "$out/seeds"
mkdir -p "$out/seeds"
find tests/data -name '*.bmp' -size -$((reader_max_len + 1))c | while read -r file; do
  cp "$file" "$out/seeds/$(echo "${file#tests/data/}" | tr / -)"
done

# The largest picture the reader takes (64 megapixels, which a few bytes of RLE can declare)
# needs about 330 MB under the sanitizers and takes up to 6 s to decode and scale there. ASan
# keeps freed blocks out of use for a while to catch their use after free: by default up to
# 256 MB of them, so two such pictures in a row held 620 MB and ran into the limit below, though
# each alone stays well under it. With that quarantine at 64 MB the process stays at what one
# input needs, and the limits tell a real blow-up: more memory than any one picture takes, or a
# single allocation beyond the largest picture (256 MB).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64"
limits=(-rss_limit_mb=512 -malloc_limit_mb=300 -timeout=20 -print_final_stats=1)

# fuzz NAME MAX_LEN CORPUS SEEDS: runs build-fuzz/NAME, its log in build-fuzz/NAME.log.
fuzz() {
  "$out/$1" -max_total_time="$seconds" -max_len="$2" "${limits[@]}" -artifact_prefix="$out/$1-" \
    -close_fd_mask=2 "$3" "$4" >"$out/$1.log" 2>&1
}
fuzz bmp_reader_fuzz "$reader_max_len" "$out/corpus" "$out/seeds" &
reader=$!
# A run's pictures are bounded by the target itself; both fit in a few kilobytes.
fuzz program_fuzz 16384 "$out/program-corpus" tests/fuzz/program_seeds &
whole=$!
# A compressed picture of a few kilobytes can be a real one at the pixel limit: 256 MB of pixels,
# and a progressive JPEG's coefficients beside them (two bytes a sample, up to four channels), so
# this target's limits are those of the largest picture taken rather than of a BMP.
rm -rf "$out/picture-seeds"
"$out/make_picture_seeds" "$out/picture-seeds"
mkdir -p "$out/picture-corpus"
(
  limits=(-rss_limit_mb=1536 -malloc_limit_mb=640 -timeout=20 -print_final_stats=1)
  fuzz picture_reader_fuzz 65536 "$out/picture-corpus" "$out/picture-seeds"
) &
pictures=$!

failed=0
for target in bmp_reader_fuzz:$reader program_fuzz:$whole picture_reader_fuzz:$pictures; do
  name=${target%%:*}
  if ! wait "${target##*:}"; then
    tail -n 60 "$out/$name.log" >&2
    echo "fuzz.sh: $name stopped on a failure (whole log: $out/$name.log)" >&2
    failed=1
    continue
  fi
  grep '^stat::' "$out/$name.log" | sed "s/^/$name /"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log")
  echo "$name: $executions executions in $seconds s, $((executions / seconds)) a second"
done
exit "$failed"
