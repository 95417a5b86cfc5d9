#!/usr/bin/env bash
# The tree's C++ in the tree's format (.clang-format), and its shell scripts without a finding
# of ShellCheck. Each tool names every file it faults, then the stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need-packages clang-format shellcheck

# Left out for now, while they are being rewritten: the SDL screen with its tests,
# and the CI scripts that drive it.
not_yet=(
  'platform/sdl/**' 'tests/platform/sdl/**'
  .ci/sdl-box.sh .ci/sdl-desktop.sh .ci/sdl-smoke.sh .ci/x11-session.sh
)
excluded=()
for pattern in "${not_yet[@]}"; do
  excluded+=(":(exclude,glob)$pattern")
done

failed=0
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h' "${excluded[@]}")
clang-format --dry-run -Werror "${sources[@]}" || failed=1

scripts=()
while IFS= read -r file; do
  case $file in
  *.sh) scripts+=("$file") ;;
  *) head -n 1 "$file" | grep -qE '^#!.*\b(ba)?sh\b' && scripts+=("$file") ;;
  esac
done < <(git ls-files -- . "${excluded[@]}" ':(exclude,glob)**/*.cpp' ':(exclude,glob)**/*.h' \
  ':(exclude)tests/data' ':(exclude)tests/fuzz/program_seeds' ':(exclude)docs')
shellcheck -x "${scripts[@]}" || failed=1

if [ "$failed" -ne 0 ]; then
  echo "style: clang-format -i FILE formats a file; shellcheck names each finding above" >&2
  exit 1
fi
echo "style: ${#sources[@]} C++ files formatted, ${#scripts[@]} shell scripts clean"
