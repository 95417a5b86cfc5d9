#!/usr/bin/env bash
# Checks what `cmake --install` put into a prefix, one check a call:
#
#   check_installed.sh install BUILD PREFIX    installs the build into a fresh PREFIX
#   check_installed.sh files PREFIX LIST       PREFIX holds exactly the files in LIST
#   check_installed.sh desktop PREFIX          the desktop entry is valid, starts the
#                                              installed program on the installed samples
#                                              or the files opened with it
#   check_installed.sh man PREFIX              the man pages render without a warning and
#                                              name the installed samples
#   check_installed.sh built BUILD PREFIX      so do the pages the build wrote for PREFIX, the
#                                              configured one, whatever was installed since
set -euo pipefail

need() {
  command -v "$1" >/dev/null 2>&1 || { echo "FAIL: $1 is missing; it comes with the package $2 (make deps)"; exit 1; }
}

# pages PREFIX PAGE...: each page renders without a warning and names PREFIX's samples; a long
# path may be broken across lines.
pages() {
  need man man-db
  local samples page warnings text
  samples=$(printf '%s' "$1/share/lumiblend/samples" | tr -d ' ')
  for page in "${@:2}"; do
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "FAIL: $page renders with warnings:"; echo "$warnings"; exit 1; }
    text=$(MANWIDTH=80 man -E UTF-8 -l "$page" | tr -d ' \n')
    [[ $text == *"$samples"* ]] ||
      { echo "FAIL: $page does not name the samples, $1/share/lumiblend/samples"; exit 1; }
  done
}

case $1 in
install)
  rm -rf "$3"
  cmake --install "$2" --prefix "$3" >/dev/null
  ;;
files)
  if ! difference=$(diff -u "$3" <(cd "$2" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)); then
    echo "FAIL: the installed files differ from the list ('-' missing, '+' not expected):"
    echo "$difference"
    exit 1
  fi
  for program in "$2"/bin/*; do
    [ -x "$program" ] || { echo "FAIL: $program is not executable"; exit 1; }
  done
  ;;
desktop)
  need desktop-file-validate desktop-file-utils
  entry=$2/share/applications/lumiblend.desktop
  desktop-file-validate "$entry"
  # The line is a string value first, whose \\ is one backslash, and then a command line whose
  # double quotes escape as the shell's do; its %% is one %.
  exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n 1)
  exec_line=${exec_line//\\\\/\\}
  exec_line=${exec_line//%%/%}
  arguments=()
  eval "arguments=($exec_line)"
  [ "${arguments[0]}" = "$2/bin/lumiblend" ] || { echo "FAIL: the entry starts ${arguments[0]}, not $2/bin/lumiblend"; exit 1; }
  # The samples when no file is opened with it, else the files (%F).
  if [ "${arguments[1]}" != "--pictures" ] || [ "${arguments[2]}" != "$2/share/lumiblend/samples" ]; then
    echo "FAIL: the entry starts on ${arguments[1]} ${arguments[2]}, not --pictures and the installed samples"
    exit 1
  fi
  [ "${arguments[3]}" = "%F" ] || { echo "FAIL: the entry does not take files (%F): $exec_line"; exit 1; }
  [ ${#arguments[@]} -eq 4 ] || { echo "FAIL: the entry passes ${#arguments[@]} arguments: $exec_line"; exit 1; }
  grep -qx 'MimeType=image/bmp;image/png;image/jpeg;image/webp;image/gif;' "$entry" ||
    { echo "FAIL: the entry does not list the picture types it opens"; exit 1; }
  ;;
man)
  pages "$2" "$2"/share/man/man1/*.1.gz
  ;;
built)
  pages "$3" "$2"/packaging/installed/*.1
  ;;
*)
  echo "usage: $0 install|files|desktop|man|built ..." >&2
  exit 2
  ;;
esac
