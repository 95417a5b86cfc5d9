#!/usr/bin/env bash
# Fuzzes the BMP reader, and the scaling of every picture it decodes, with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer for a bounded time (FUZZ_SECONDS, 60 by
# default), seeded with the test data. A crash, a leak, a timeout or an allocation beyond the
# limits fails the run and leaves the input in build-fuzz/; replay it with
# `build-fuzz/bmp_reader_fuzz <file>` (or, built by g++, `bmp_reader_replay <file>`).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/need-packages clang libclang-rt-14-dev

seconds="${FUZZ_SECONDS:-60}"
max_len=65536
out=build-fuzz
mkdir -p "$out/corpus"

flags=(-std=c++20 -g -Wall -Wextra -Wpedantic -Werror -I. -fsanitize=address,undefined -fno-sanitize-recover=all)
# The filter runs under the sanitizers on every input but is not instrumented for coverage:
# that would make each input several times slower, and it is the reader that inputs steer.
clang++ "${flags[@]}" -O2 -c platform/core/resample.cpp -o "$out/resample.o"
clang++ "${flags[@]}" -O1 -fsanitize=fuzzer platform/core/bmp_reader.cpp tests/fuzz/bmp_reader_fuzz.cpp \
  "$out/resample.o" -o "$out/bmp_reader_fuzz"

# Seeds: every test file that fits in one input (the two full-size pictures do not, and the
# replay test covers them).
rm -rf "$out/seeds"
mkdir -p "$out/seeds"
find tests/data -name '*.bmp' -size -$((max_len + 1))c | while read -r file; do
  cp "$file" "$out/seeds/$(echo "${file#tests/data/}" | tr / -)"
done

# The largest picture the reader takes (64 megapixels, which a few bytes of RLE can declare)
# decodes and scales in about a second, but takes up to 6 s under the sanitizers.
if ! "$out/bmp_reader_fuzz" -max_total_time="$seconds" -max_len="$max_len" \
  -rss_limit_mb=512 -malloc_limit_mb=512 -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus" "$out/seeds" > "$out/fuzz.log" 2>&1; then
  tail -n 60 "$out/fuzz.log" >&2
  echo "fuzz.sh: the fuzzer stopped on a failure (whole log: $out/fuzz.log)" >&2
  exit 1
fi
grep '^stat::' "$out/fuzz.log"
echo "fuzz executions in $seconds s: $(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz.log")"
