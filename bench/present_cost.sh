#!/bin/bash
# What the program costs on the SDL screen under Xvfb, two builds side by side: each round runs
# the old and the new binary in turn (the first to run alternating) at each screen size, and
# reads from /proc, over two seconds of running, the processor time of the whole process and of
# its composing thread (the main one: composing and presenting), in per cent of one core. The
# composing thread's time per display refresh, less composition alone (lumiblend-bench), is what
# presenting costs it. Medians of the rounds are printed. Extra options for the new binary's
# runs (--no-vsync) follow the rounds.
#
#   bench/present_cost.sh OLD_BINARY NEW_BINARY SAMPLES_FOLDER [ROUNDS] [NEW_OPTION]...
set -uo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 OLD_BINARY NEW_BINARY SAMPLES_FOLDER [ROUNDS] [NEW_OPTION]..." >&2
    exit 2
fi
old=$1
new=$2
samples=$3
rounds=${4:-3}
shift $(($# < 4 ? $# : 4))
work=$(mktemp -d)
server=
program=
trap 'kill $program $server 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
ticks=$(getconf CLK_TCK)

ticks_of() {  # user + system time in clock ticks of /proc/PID or /proc/PID/task/TID
    awk '{ sub(/.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "$1/stat"
}

start_server() {
    [ -n "$server" ] && kill "$server" && wait "$server" 2>/dev/null
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
    server=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$work/display")"
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

run() {  # run BINARY [OPTION]...: prints "process% thread%"
    (cd "$samples" && exec "$@") 2>/dev/null &
    program=$!
    sleep 1.5
    local p0 t0 p1 t1
    p0=$(ticks_of "/proc/$program")
    t0=$(ticks_of "/proc/$program/task/$program")
    sleep 2
    p1=$(ticks_of "/proc/$program")
    t1=$(ticks_of "/proc/$program/task/$program")
    kill -TERM "$program"
    wait "$program" 2>/dev/null
    program=
    echo "$(((p1 - p0) * 100 / (2 * ticks))) $(((t1 - t0) * 100 / (2 * ticks)))"
}

for size in 1280x1024 1920x1080; do
    start_server "$size"
    for ((round = 1; round <= rounds; ++round)); do
        if ((round % 2)); then order="old new"; else order="new old"; fi
        for side in $order; do
            if [ "$side" = old ]; then
                echo "$size old $(run "$old")" >>"$work/figures"
            else
                echo "$size new $(run "$new" "$@")" >>"$work/figures"
            fi
        done
    done
done

echo "median of $rounds rounds, per cent of one core (new runs with: ${*:-no options})"
printf "%-10s %-4s %8s %16s\n" size side process "composing thread"
sort -k1,1 -k2,2 -k3,3n "$work/figures" | awk '
    { key = $1 " " $2; process[key, ++n[key]] = $3; thread[key, n[key]] = $4; keys[key] = 1 }
    function median(a, key, count,    i, j, t, s) {
        for (i = 1; i <= count; ++i) s[i] = a[key, i]
        for (i = 2; i <= count; ++i) for (j = i; j > 1 && s[j - 1] > s[j]; --j) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
        return count % 2 ? s[(count + 1) / 2] : (s[count / 2] + s[count / 2 + 1]) / 2
    }
    END {
        for (key in keys) {
            split(key, part, " ")
            printf "%-10s %-4s %7s%% %15s%%\n", part[1], part[2], median(process, key, n[key]), median(thread, key, n[key])
        }
    }' | sort
