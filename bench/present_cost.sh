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
# The scratch folder, the X server, processor time and the clean-up at the end are the X server
# checks'.
# shellcheck source=.ci/x11-session.sh
source "$(dirname "$0")/../.ci/x11-session.sh"
ticks=$(getconf CLK_TCK)

run() {  # run BINARY [OPTION]...: prints "process% thread%"
    (cd "$samples" && exec "$@") 2>/dev/null &
    running=$!
    sleep 1.5
    local p0 t0 p1 t1
    # The whole process, and its main thread: /proc/PID/task/TID has the same fields.
    p0=$(cpu_ticks "$running")
    t0=$(cpu_ticks "$running/task/$running")
    sleep 2
    p1=$(cpu_ticks "$running")
    t1=$(cpu_ticks "$running/task/$running")
    kill -TERM "$running"
    wait "$running" 2>/dev/null
    running=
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
