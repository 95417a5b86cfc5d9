#!/bin/bash
# How long the program takes to start: from just before it is started to the first frame it
# lights on the screen, full-screen on a 1920x1080 Xvfb under a window manager (openbox), beside
# the floor, an SDL program that opens a full-screen window and fills it with one colour
# (lumiblend_sdl_floor fill). lumiblend_first_lit_frame starts each and reads a row across the
# middle of the picture's place on the root window every millisecond until it is not black. The runs take
# turns (program, floor, program, floor ...) after a first pair that is not counted, which
# loads both from disk; the medians and their ratio are printed beside the goal.
#
#   bench/startup.sh [ROUNDS]     uses the build in build/ (BUILD=folder for another one)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}
rounds=${1:-7}
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [ROUNDS]" >&2
    exit 2
fi
goal=1.5

scripts/need-packages xvfb openbox x11-utils x11-xserver-utils libx11-dev || exit 1
# shellcheck source=.ci/x11-session.sh
source .ci/x11-session.sh
build_program || exit 1
cmake --build "$BUILD" --target lumiblend_sdl_floor lumiblend_first_lit_frame -j 3 >/dev/null || {
    echo "startup: cannot build lumiblend_sdl_floor and lumiblend_first_lit_frame" >&2
    exit 1
}
floor=$PWD/$BUILD/bench/lumiblend_sdl_floor
probe=$PWD/$BUILD/bench/lumiblend_first_lit_frame

start_server 1920x1080
start_wm
# Xvfb's own background is a grey weave; the probe needs black where the picture will be.
xsetroot -solid black
# The row through the middle of the picture, 1440x1080 centred on the screen.
row=240,540,1440,1

time_start() {  # time_start side PROGRAM [OPTION]...: adds "side milliseconds" to the figures
    local side=$1 lit milliseconds
    shift
    lit=$("$probe" "$row" "$samples" "$@" 2>>"$work/probe.err") || {
        echo "startup: $side did not light the screen: $(tail -n 5 "$work/probe.err")" >&2
        exit 1
    }
    read -r _ _ milliseconds _ <<<"$lit"
    echo "$side $milliseconds" >>"$work/figures"
    # The window manager settles on the window's end before the next start.
    sleep 0.3
}

for ((round = 0; round <= rounds; ++round)); do
    time_start program "$program"
    time_start floor "$floor" fill
    # Round 0 is the warm-up.
    ((round == 0)) && : >"$work/figures"
done

echo "exec to the first lit frame, 1920x1080 under openbox, median of $rounds runs each"
awk -v goal="$goal" '
    { time[$1, ++n[$1]] = $2 }
    # Sorts the side'"'"'s times into s and returns how many there are.
    function sorted(side, s,    i, j, t, count) {
        count = n[side]
        for (i = 1; i <= count; ++i) s[i] = time[side, i]
        for (i = 2; i <= count; ++i) for (j = i; j > 1 && s[j - 1] > s[j]; --j) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
        return count
    }
    function show(side,    s, count, median) {
        count = sorted(side, s)
        median = count % 2 ? s[(count + 1) / 2] : (s[count / 2] + s[count / 2 + 1]) / 2
        printf "%-8s %8.1f ms  (runs from %.1f to %.1f ms)\n", side, median, s[1], s[count]
        return median
    }
    END {
        program = show("program"); floor = show("floor")
        printf "ratio    %8.2fx  (goal <= %sx)\n", program / floor, goal
    }' "$work/figures"
