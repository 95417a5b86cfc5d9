#!/bin/bash
# How long the program takes to start on its own Wayland screen: from just before it is started
# to the first frame it lights, full-screen under Weston (X11 back end, pixman renderer, a black
# desktop without a panel) on a 1920x1080 Xvfb, beside the floor, a wl_shm client that asks for
# full-screen and fills it with one colour ("lumiblend_wayland_floor fill"). first_lit_frame
# starts each and reads a row across the middle of the picture's place on the Xvfb's root window,
# where Weston's output shows, every millisecond until it is not black. The runs take turns after
# a first pair that is not counted; the medians and their ratio are printed beside the goal.
#
#   bench/wayland_startup.sh [ROUNDS]     uses the build in build/ (BUILD=folder for another one)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}
rounds=${1:-7}
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [ROUNDS]" >&2
    exit 2
fi
goal=1.2

scripts/need-packages xvfb weston libx11-dev || exit 1
# shellcheck source=.ci/x11-session.sh
source .ci/x11-session.sh
build_program || exit 1
cmake --build "$BUILD" --target lumiblend_wayland_floor lumiblend_first_lit_frame -j 3 >/dev/null || {
    echo "$0: cannot build lumiblend_wayland_floor and lumiblend_first_lit_frame" >&2
    exit 1
}
floor=$PWD/$BUILD/bench/lumiblend_wayland_floor
probe=$PWD/$BUILD/bench/lumiblend_first_lit_frame
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
compositor=
trap 'end_processes $running $compositor; cleanup' EXIT

start_server 1920x1080
printf '%s\n' '[shell]' 'background-color=0xff000000' 'panel-position=none' >"$work/weston.ini"
weston --backend=x11-backend.so --use-pixman --width=1920 --height=1080 --socket=lumiblend-startup \
    --idle-time=0 --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
compositor=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/lumiblend-startup" ] && break
    sleep 0.1
done
sleep 1
export WAYLAND_DISPLAY=lumiblend-startup
# The row through the middle of the picture, 1440x1080 centred on the screen.
row=240,540,1440,1

time_start() {  # time_start side PROGRAM [OPTION]...: adds "side milliseconds" to the figures
    local side=$1 lit milliseconds
    shift
    lit=$("$probe" "$row" "$samples" "$@" 2>>"$work/probe.err") || {
        echo "$0: $side did not light the screen: $(tail -n 5 "$work/probe.err")" >&2
        exit 1
    }
    read -r _ _ milliseconds _ <<<"$lit"
    echo "$side $milliseconds" >>"$work/figures"
    # The compositor settles on the window's end before the next start.
    sleep 0.3
}

for ((round = 0; round <= rounds; ++round)); do
    time_start program "$program"
    time_start floor "$floor" fill
    # Round 0 is the warm-up.
    ((round == 0)) && : >"$work/figures"
done

echo "exec to the first lit frame, 1920x1080 under Weston (pixman), median of $rounds runs each"
awk -v goal="$goal" '
    { time[$1, ++n[$1]] = $2 }
    function show(side,    s, i, j, t, count, median) {
        count = n[side]
        for (i = 1; i <= count; ++i) s[i] = time[side, i]
        for (i = 2; i <= count; ++i) for (j = i; j > 1 && s[j - 1] > s[j]; --j) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
        median = count % 2 ? s[(count + 1) / 2] : (s[count / 2] + s[count / 2 + 1]) / 2
        printf "%-8s %8.1f ms  (runs from %.1f to %.1f ms)\n", side, median, s[1], s[count]
        return median
    }
    END {
        program = show("program"); floor = show("floor")
        printf "ratio    %8.2fx  (goal <= %sx)\n", program / floor, goal
    }' "$work/figures"
