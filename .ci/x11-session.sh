# shellcheck shell=bash
# What the checks on a virtual X server share: a scratch folder, PASS/FAIL lines, an Xvfb of a
# given size, a window manager, the program started among the sample pictures, its end awaited,
# screenshots and processor time. Sourced by the .ci/sdl-*.sh scripts from the project's folder,
# with BUILD set, and by the benchmarks that run the program under an X server
# (bench/present_cost.sh, bench/startup.sh).

# Builds the program and the sample pictures in $BUILD and sets `program`, `samples` and `check`
# (the screenshot checker); a FAIL line and false when the build fails.
build_program() {
  make -s configure BUILD="$BUILD" || return 1
  cmake --build "$BUILD" --target lumiblend samples -j "$(nproc 2>/dev/null || echo 2)" >/dev/null || {
    result fail "building lumiblend and the sample pictures"
    return 1
  }
  program=$PWD/$BUILD/shell/lumiblend
  samples=$PWD/$BUILD/samples
  check=$PWD/.ci/screenshot_check.py
}

# shellcheck source=.ci/report.sh
source "$(dirname "${BASH_SOURCE[0]}")/report.sh"

work=$(mktemp -d)
server=
running=
clock=
wm=

# Ends each process given and collects it; one already ended is passed over.
end_processes() {  # end_processes pid...
  local pid
  for pid in "$@"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}

cleanup() {
  # shellcheck disable=SC2086
  end_processes $running $clock $wm $server
  rm -rf "$work"
}
trap cleanup EXIT

screenshot_check() {
  counted python3 "$check" "$@"
}

# An X server on a free display with a screen of each size given, in order, 24 bits a pixel
# unless the size names its depth; the picture's place on it follows.
start_server() {  # start_server WxH[xD] [WxH[xD]]...
  local screens=() size
  for size in "$@"; do
    [[ $size == *x*x* ]] || size=${size}x24
    screens+=(-screen "$((${#screens[@]} / 3))" "$size")
  done
  stop_server
  rm -f "$work/display"
  # Not reset when its last client leaves: the checks' own short-lived clients (xdotool, xwd, the
  # program) each connect just after another left, and on a busy machine one that came while
  # the server reset itself was refused. A desktop always has clients of its own; the program
  # holds its own probe's connection for the same reason (platform/sdl/display_probe.h).
  Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  server=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if ! [ -s "$work/display" ]; then
    cat "$work/xvfb.log"
    fatal "Xvfb did not start"
  fi
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

stop_server() {
  # shellcheck disable=SC2086
  end_processes $server
  server=
}

stop_wm() {
  # shellcheck disable=SC2086
  end_processes $wm
  wm=
}

# A window manager, as a desktop has one: it decorates the window and honours full-screen. Its
# own key bindings are left out: Debian's take PrintScreen for a screenshot tool.
start_wm() {
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/></openbox_config>' >"$work/openbox.xml"
  openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    sleep 0.1
  done
  cat "$work/openbox.log"
  fatal "openbox did not start"
}

# Becomes the program as a user's shell starts it: every signal at its default, whatever this
# script inherited (nohup ignores SIGHUP, and the program keeps an ignored signal ignored), so
# the checks of what a signal does see the program's own handling.
exec_program() {  # exec_program [option]...
  exec env --default-signal "$program" "$@"
}

# Starts the program in a folder, its standard error added to a file, and waits until its
# window, named as the pattern says, is shown and focused; sets `running` and `window`.
launch_program() {  # launch_program folder error-file window-name-pattern [option]...
  local folder=$1 errors=$2 name=$3
  shift 3
  (cd "$folder" && exec_program "$@") 2>>"$errors" &
  running=$!
  # Its own window: one of a program that just ended may linger on a busy X server.
  window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$running" --name "$name" | head -n1)
  if [ -z "$window" ]; then
    result fail "the program's window appears (standard error: $(cat "$errors"))"
    exit 1
  fi
  timeout 10 xdotool windowfocus --sync "$window"
}

# Where the scripts expect the picture on the screen, and the checker's options for it
# (--filtered, --exclude); empty where the script finds the window's place itself.
fade_place=
fade_options=()

# Waits up to 30 seconds until the screen shows the fade, its frame rate in the corner, at
# $fade_place; false if it never does.
wait_for_fade() {
  local _
  for _ in $(seq 100); do
    xwd -root -silent >"$work/waiting.xwd"
    python3 "$check" fade "$work/waiting.xwd" "$samples/bmp1.bmp" "$samples/bmp2.bmp" --place "$fade_place" \
      "${fade_options[@]}" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

# Waits, as wait_for_fade does, for the fade at a place given, with the checker's options.
wait_for_fade_at() {  # wait_for_fade_at X,Y,W,H [screenshot_check option]...
  local waited
  fade_place=$1
  shift
  fade_options=("$@")
  wait_for_fade
  waited=$?
  fade_place=
  fade_options=()
  return $waited
}

# Waits up to 10 seconds until the running program has sat in one wait on the X server for a
# while (a fifth of a second), as it does when paused, or on a server that stopped: never
# between two frames.
wait_until_waiting() {
  local _ waiting=0
  for _ in $(seq 500); do
    if [ "$(cat "/proc/$running/wchan" 2>/dev/null)" = do_sys_poll ]; then
      waiting=$((waiting + 1))
      [ "$waiting" -ge 10 ] && return 0
    else
      waiting=0
    fi
    sleep 0.02
  done
  return 1
}

# Starts the program among the sample pictures, as launch_program does, and waits for frames
# under way and the first second's frame rate on the screen: at $fade_place, where it is known.
start_program() {  # start_program [option]...
  launch_program "$samples" "$work/lumiblend.err" '^[Ll]umiblend$' "$@"
  if [ -n "$fade_place" ]; then
    wait_for_fade || result fail "the fade and its frame rate show at $fade_place within 30 s"
  else
    # A window the script places afterwards: the frame rate's own first second.
    sleep 1.2
  fi
}

# Another window, to take the focus: a clock that changes every second; sets `clock` and
# `other`.
start_clock() {  # start_clock WxH+X+Y
  xclock -geometry "$1" -update 1 &
  clock=$!
  # shellcheck disable=SC2034 # the scripts read it
  other=$(timeout 10 xdotool search --sync --onlyvisible --classname xclock | head -n1)
}

stop_clock() {
  # shellcheck disable=SC2086
  end_processes $clock
  clock=
}

# Running, and not merely an ended process whose exit code has not been collected yet.
alive() {
  local state
  state=$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}

# Waits up to a second (or the milliseconds given) for the program to end; checks the time and
# the exit code (0 unless another is given).
expect_exit() {  # expect_exit what [code [milliseconds]]
  local start now status expected=${2:-0} bound=${3:-1000}
  start=$(date +%s%N)
  while alive "$running"; do
    now=$(date +%s%N)
    if [ $(((now - start) / 1000000)) -gt "$bound" ]; then
      result fail "$1: still running after $bound ms"
      kill -KILL "$running" 2>/dev/null
      wait "$running" 2>/dev/null
      running=
      return
    fi
    sleep 0.01
  done
  wait "$running"
  status=$?
  now=$(date +%s%N)
  running=
  if [ "$status" -eq "$expected" ]; then
    result pass "$1: exit code $expected after $(((now - start) / 1000000)) ms"
  else
    result fail "$1: exit code $status"
  fi
}

shot() {
  xwd -root -silent >"$work/$1.xwd"
}

cpu_ticks() {  # user + system time of a process, in clock ticks
  awk '{ sub(/.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "/proc/$1/stat"
}

# The end of a script: the program's standard error, if it wrote any, and the checks' outcome;
# exits with 1 when a check failed.
finish_checks() {  # finish_checks script-name [where the artefacts are]
  if [ -s "$work/lumiblend.err" ]; then
    echo "-- the program's standard error:"
    cat "$work/lumiblend.err"
  fi
  finish_report "$@"
}
