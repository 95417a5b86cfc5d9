#!/usr/bin/env bash
# The system on the real Windows platform: builds lumiblend.exe with mingw-w64, checks that our
# DirectDraw records have the real layout on 32- and 64-bit targets, then runs the program under
# Wine on a 640x480x24 virtual X screen:
#   - the screen shows the cross-fade and the red frame rate, and at the weight it shows, the
#     same 16-bit picture as the in-memory screen shows on Linux (away from the text);
#   - Esc ends it with exit code 0;
#   - without bmp2.bmp it waits in its failure message box until Return dismisses it, and then
#     ends with exit code 1, as any failed start does;
# and every blend path the processor offers, as the Windows compiler built it, is exact.
#
# Wine stays quiet unless WINEDEBUG is set: WINEDEBUG=-all,+debugstr shows the program's
# debugger texts. Wine's output is printed when WINEDEBUG is set and after any failure.
# Screenshots, the in-memory screen's frames and the logs stay in build-windows/wine-check.
# LINUX_BUILD names the Linux build folder that provides the samples and the in-memory frames.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

LINUX_BUILD="${LINUX_BUILD:-build}"
WINDOWS_BUILD="${WINDOWS_BUILD:-build-windows}"
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
ARTEFACTS="$PWD/$WINDOWS_BUILD/wine-check"
# shellcheck source=.ci/report.sh
source .ci/report.sh

# The checker's own lines, with its notes indented under them.
show() { sed -E '/^(PASS|FAIL)/!s/^/   /'; }

scripts/need-packages g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 xvfb xdotool x11-apps \
  x11-utils python3 python3-pil python3-numpy || fatal "installing the Windows toolchain, Wine and the X tools"

echo "-- building lumiblend.exe"
make windows WINDOWS_BUILD="$WINDOWS_BUILD" || fatal "make windows"
exe="$WINDOWS_BUILD/shell/lumiblend.exe"
# Only the system's own DLLs: the C++ runtime is linked in.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '[:lower:]' '[:upper:]' | sort | xargs)
if echo "$dlls" | grep -qvE '^((DDRAW|GDI32|KERNEL32|MSVCRT|USER32|WINMM)\.DLL ?)+$'; then
  result fail "lumiblend.exe needs only system DLLs (it imports: $dlls)"
else
  result pass "lumiblend.exe needs only system DLLs ($dlls)"
fi

echo "-- the in-memory screen's frames and the sample pictures ($LINUX_BUILD)"
make -s configure BUILD="$LINUX_BUILD" || fatal "configuring $LINUX_BUILD"
cmake --build "$LINUX_BUILD" -j "$(nproc)" --target samples lumiblend-frames \
  -- --no-print-directory -s >/dev/null || fatal "building the samples and the frame writer"
# The one screenshot checker, as the SDL screen's checks use it; the picture fills the screen.
check() { python3 .ci/screenshot_check.py "$@" --place 0,0,640,480; }
samples="$LINUX_BUILD/samples"
rm -rf "$ARTEFACTS"
mkdir -p "$ARTEFACTS/frames" "$ARTEFACTS/shots"
"$LINUX_BUILD/tools/lumiblend-frames" --pictures "$samples" --output "$ARTEFACTS/frames" >/dev/null \
  || fatal "writing the in-memory screen's first frames"

echo "-- DirectDraw records on 32- and 64-bit targets, real headers and ours"
layout=tests/windows/record_layout.cpp
layout_log=$(mktemp)
for compiler in "i686-w64-mingw32-g++|real headers, 32-bit Windows" \
                "i686-w64-mingw32-g++ -Iplatform/include|our headers, 32-bit Windows" \
                "x86_64-w64-mingw32-g++|real headers, 64-bit Windows" \
                "x86_64-w64-mingw32-g++ -Iplatform/include|our headers, 64-bit Windows" \
                "g++ -Iplatform/include|our headers, 64-bit Linux"; do
  command=${compiler%%|*}
  if $command -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only "$layout" 2>"$layout_log"; then
    result pass "record sizes and field offsets: ${compiler#*|}"
  else
    result fail "record sizes and field offsets: ${compiler#*|}"
    cat "$layout_log"
  fi
done
rm -f "$layout_log"

echo "-- under Wine"
export WINEPREFIX
WINEPREFIX=$(mktemp -d)
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko in the prefix: without them a fresh prefix would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
program_pid=
# shellcheck disable=SC2317 # called by the trap below
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  timeout 20 "$WINESERVER" -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# A display number nobody else has: Xvfb picks it and writes it into the file.
timeout 600 Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$ARTEFACTS/display" 2>"$ARTEFACTS/xvfb.log" &
xvfb_pid=$!
display_number=
for _ in $(seq 50); do
  display_number=$(head -n 1 "$ARTEFACTS/display")
  [ -n "$display_number" ] && break
  sleep 0.2
done
[ -n "$display_number" ] || fatal "Xvfb did not start: $(cat "$ARTEFACTS/xvfb.log")"
export DISPLAY=":$display_number"

# Prints Wine's output of a run when WINEDEBUG asked for it, or with "always".
wine_log() {
  [ "$WINEDEBUG" != -all ] || [ "${2:-}" = always ] || return 0
  if [ -s "$1" ]; then
    echo "   Wine's output ($1, the last 60 lines):"
    tail -n 60 "$1" | sed 's/^/   | /'
  else
    echo "   Wine's output ($1): none"
  fi
}

# A fresh prefix takes about ten seconds to set up; done here, it does not eat into the waits
# below.
if timeout 120 "$WINE64" wineboot -i >"$ARTEFACTS/wineboot.log" 2>&1; then
  result pass "fresh Wine prefix set up"
else
  wine_log "$ARTEFACTS/wineboot.log" always
  fatal "setting up a fresh Wine prefix"
fi

# The Windows compiler builds vector code under other rules, so the blend paths are checked as
# it built them.
cmake --build "$WINDOWS_BUILD" -j "$(nproc)" --target lumiblend_blend_paths_check -- --no-print-directory -s \
  || fatal "building the blend check"
if timeout 120 "$WINE64" "$WINDOWS_BUILD/tests/windows/lumiblend_blend_paths_check.exe" >"$ARTEFACTS/blend-check.log" 2>&1; then
  show <"$ARTEFACTS/blend-check.log"
  result pass "every blend path the processor offers is exact as built for Windows"
else
  show <"$ARTEFACTS/blend-check.log"
  result fail "the blend paths as built for Windows"
fi

# Starts lumiblend.exe in its own folder with the pictures given; the folder is the working
# directory, where the program looks for them.
start_program() {
  local folder="$ARTEFACTS/$1"
  shift
  mkdir -p "$folder"
  cp "$exe" "$folder/lumiblend.exe"
  for picture in "$@"; do cp "$LINUX_BUILD/samples/$picture" "$folder/"; done
  (cd "$folder" && exec "$WINE64" lumiblend.exe) >"$folder/wine.log" 2>&1 &
  program_pid=$!
}

running() { kill -0 "$program_pid" 2>/dev/null; }

# Waits up to $1 seconds for the program to end, and sets exit_code; a program still running
# then is killed and reported.
wait_for_exit() {
  local deadline=$((SECONDS + $1))
  while running && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
  if running; then
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null
    exit_code=timeout
  else
    wait "$program_pid"
    exit_code=$?
  fi
  program_pid=
}

screenshot() {
  timeout 10 xwd -root -silent >"$1.xwd"
}

echo "-- run 1: both pictures"
start_program run bmp1.bmp bmp2.bmp
# Starting DirectDraw under Wine takes a few seconds, during which the screen stays black; the
# fade check fails until the first frame is up. Two screenshots at different weights show the
# fade moving; a shot near weight 0 or 31, one picture almost alone, fails the check of a mix
# and is passed over.
deadline=$((SECONDS + 40))
weights=()
shot_count=0
last_output=
while [ ${#weights[@]} -lt 2 ] && [ $SECONDS -lt $deadline ] && running; do
  sleep 0.3
  shot_count=$((shot_count + 1))
  shot="$ARTEFACTS/shots/shot-$shot_count"
  screenshot "$shot" || continue
  if last_output=$(check fade "$shot.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --exact); then
    weight=$(echo "$last_output" | sed -n 's/^weight //p')
    if [ ${#weights[@]} -eq 0 ] || [ "${weights[0]}" != "$weight" ]; then
      weights+=("$weight")
      [ ${#weights[@]} -eq 1 ] && first_shot="$shot" && first_output="$last_output"
    fi
  fi
done
if [ ${#weights[@]} -eq 2 ]; then
  echo "$first_output" | grep -v '^weight ' | show
  result pass "the cross-fade moves: weights ${weights[0]} and ${weights[1]} of 32 seen ($shot_count screenshots)"
  echo "   the screen at weight ${weights[0]} against the in-memory screen's frame at that weight:"
  frame=$(printf '%s/frames/frame-%02d.ppm' "$ARTEFACTS" "${weights[0]}")
  if compare_output=$(check frame "$first_shot.xwd" "$frame" --diff "$ARTEFACTS/difference.ppm"); then
    echo "$compare_output" | show
  else
    echo "$compare_output" | show
    result fail "Wine and the Linux stand-in show different pictures (see $ARTEFACTS/difference.ppm)"
  fi
elif [ ${#weights[@]} -eq 1 ]; then
  echo "$first_output" | grep -v '^weight ' | show
  result fail "the cross-fade moves: only weight ${weights[0]} seen in $shot_count screenshots"
else
  [ -n "$last_output" ] && echo "$last_output" | grep -v '^weight ' | show
  result fail "the screen shows the cross-fade and the frame rate ($shot_count screenshots, the last in $shot.xwd)"
fi

if running; then
  timeout 10 xdotool key Escape
  wait_for_exit 20
  if [ "$exit_code" = 0 ]; then result pass "Esc ends the program with exit code 0"; else result fail "Esc ends the program with exit code 0 (exit code: $exit_code)"; fi
else
  wait_for_exit 0
  result fail "the program kept running until Esc (it ended by itself with exit code $exit_code)"
fi
wine_log "$ARTEFACTS/run/wine.log" "$([ $failures -gt 0 ] && echo always)"

echo "-- run 2: bmp2.bmp missing"
failures_before=$failures
start_program missing-picture bmp1.bmp
# The box is a dialog of the program's, owned by its full-screen window; under exclusive mode
# it may stay hidden behind that window, so it is looked for among the windows, not on the
# screen.
find_box() {
  local main window
  main=$(timeout 10 xdotool search --name '^Lumiblend$' 2>/dev/null | head -n 1)
  [ -n "$main" ] || return 1
  for window in $(timeout 10 xdotool search --onlyvisible --class '^lumiblend\.exe$' 2>/dev/null); do
    local properties
    properties=$(timeout 10 xprop -id "$window" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR 2>/dev/null)
    if echo "$properties" | grep -q _NET_WM_WINDOW_TYPE_DIALOG \
       && echo "$properties" | grep -qi "window id # $(printf '0x%x' "$main")\$"; then
      echo "$window"
      return 0
    fi
  done
  return 1
}
deadline=$((SECONDS + 30))
box=
while [ -z "$box" ] && [ $SECONDS -lt $deadline ] && running; do
  sleep 0.3
  box=$(find_box) || box=
done
if [ -n "$box" ]; then
  result pass "the failure message box is up (window $box, a dialog owned by the window \"Lumiblend\")"
  sleep 2
  if running && find_box >/dev/null; then
    result pass "the program waits in its message box: still running two seconds later"
  else
    result fail "the program waits in its message box: still running two seconds later"
  fi
  # Kept to look at: whether the box shows through the full-screen window is Wine's affair.
  screenshot "$ARTEFACTS/shots/message-box"
  timeout 10 xdotool windowfocus "$box" 2>/dev/null
  timeout 10 xdotool key Return
  # Wine takes a few seconds to take down its windows when no window manager answers.
  wait_for_exit 30
  if [ "$exit_code" = 1 ]; then
    result pass "Return dismisses the box and the failed start ends with exit code 1"
  else
    result fail "Return dismisses the box and the failed start ends with exit code 1 (exit code: $exit_code)"
  fi
elif running; then
  result fail "the failure message box is up (no dialog of lumiblend.exe found in 30 seconds)"
  wait_for_exit 0
else
  wait_for_exit 0
  result fail "the failure message box is up (the program ended at once with exit code $exit_code)"
fi
wine_log "$ARTEFACTS/missing-picture/wine.log" "$([ $failures -gt $failures_before ] && echo always)"

finish_report "Lumiblend on Windows under Wine" "artefacts in $ARTEFACTS"
