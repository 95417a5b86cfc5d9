#!/usr/bin/env bash
# The tree's C++ in the tree's format (.clang-format), and its shell scripts without a finding
# of ShellCheck. Each tool names every file it faults, then the stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need-packages clang-format shellcheck

failed=0
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}" || failed=1

scripts=()
while IFS= read -r file; do
  case $file in
  *.sh) scripts+=("$file") ;;
  *) head -n 1 "$file" | grep -qE '^#!.*\b(ba)?sh\b' && scripts+=("$file") ;;
  esac
done < <(git ls-files -- . ':(exclude,glob)**/*.cpp' ':(exclude,glob)**/*.h' \
  ':(exclude)tests/data' ':(exclude)tests/fuzz/program_seeds' ':(exclude)docs')
shellcheck -x "${scripts[@]}" || failed=1

if [ "$failed" -ne 0 ]; then
  echo "style: clang-format -i FILE formats a file; shellcheck names each finding above" >&2
  exit 1
fi
echo "style: ${#sources[@]} C++ files formatted, ${#scripts[@]} shell scripts clean"
