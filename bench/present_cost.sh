#!/bin/bash
# What the program costs on the SDL screen under Xvfb, full-screen and paced, beside the floor:
# lumiblend_sdl_floor push, an SDL program that fills an output-size frame and pushes it once a
# refresh (SDL_UpdateWindowSurface, MIT-SHM), and beside an old build when one is given. At each screen
# size each round runs every side in turn, the first to run rotating, and reads from /proc over
# three seconds of running the processor time of the whole process, of its main thread (the
# program's composing and presenting) and of the X server, in per cent of one core; then the
# frame rate the program shows (lumiblend_frame_rate_shown reads it off the screen), since a
# program that falls behind the refresh does less work; and, just before the side is ended, its peak
# resident memory (VmHWM). Medians of the rounds are printed, then each program's processor
# time over the floor's (the median of the rounds' ratios) beside its goal, alone and with the X
# server's time added, and the program's peak memory beside its goals. The composing thread's
# time per refresh, less composition alone (lumiblend-bench), is what presenting costs it. Extra
# options for the new binary's runs (--no-vsync) follow the rounds.
#
#   bench/present_cost.sh OLD_BINARY|- NEW_BINARY SAMPLES_FOLDER [ROUNDS] [NEW_OPTION]...
#
# "-" as OLD_BINARY measures the new one beside the floor alone. The floor and the reader of the
# frame rate are built in the project's build/ (BUILD=folder for another one).
set -uo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 OLD_BINARY|- NEW_BINARY SAMPLES_FOLDER [ROUNDS] [NEW_OPTION]..." >&2
    exit 2
fi
old=$1
new=$2
samples=$3
rounds=${4:-3}
shift $(($# < 4 ? $# : 4))
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
    echo "$0: ROUNDS must be a whole number from 1" >&2
    exit 2
fi
sides="new floor"
if [ "$old" != - ]; then
    sides="old new floor"
    old=$(realpath -e "$old") || exit 2
fi
new=$(realpath -e "$new") || exit 2
samples=$(realpath -e "$samples") || exit 2
ratio_goal=3
# Peak memory goals in MB, for the sizes that have one.
memory_goals="1920x1080=40 3840x2160=80"

project=$(cd "$(dirname "$0")/.." && pwd)
"$project/scripts/need-packages" xvfb libx11-dev || exit 1
(cd "$project" && cmake --build "${BUILD:-build}" --target lumiblend_sdl_floor lumiblend_frame_rate_shown -j 3 >/dev/null) || {
    echo "$0: cannot build lumiblend_sdl_floor and lumiblend_frame_rate_shown in ${BUILD:-build}" >&2
    exit 1
}
floor=$(cd "$project" && realpath "${BUILD:-build}/bench/lumiblend_sdl_floor")
read_frame_rate=$(cd "$project" && realpath "${BUILD:-build}/bench/lumiblend_frame_rate_shown")
# The scratch folder, the X server and the clean-up at the end are the X server checks'.
# shellcheck source=.ci/x11-session.sh
source "$project/.ci/x11-session.sh"

# Nanoseconds on the processor of every thread of a process, or of the one task named by
# PID/task/TID; precise where clock ticks would be coarse beside a floor of a few per cent.
# Threads that end inside the window go uncounted: the program's and SDL's last its whole run.
cpu_nanoseconds() {  # cpu_nanoseconds PID[/task/TID]
    local files=("/proc/$1/schedstat")
    [[ $1 == */task/* ]] || files=("/proc/$1"/task/*/schedstat)
    awk '{ sum += $1 } END { printf "%.0f\n", sum }' "${files[@]}" 2>/dev/null
}

run() {  # run BINARY [OPTION]...: prints "process% thread% server% peak-kB frame-rate"
    (cd "$samples" && exec "$@") 2>>"$work/errors" &
    running=$!
    sleep 1.5
    if ! alive "$running"; then
        echo "$0: ${1@Q} ended at once: $(tail -n 3 "$work/errors")" >&2
        exit 1
    fi
    local p0 t0 s0 p1 t1 s1 peak rate=-
    p0=$(cpu_nanoseconds "$running")
    t0=$(cpu_nanoseconds "$running/task/$running")
    s0=$(cpu_nanoseconds "$server")
    sleep 3
    p1=$(cpu_nanoseconds "$running")
    t1=$(cpu_nanoseconds "$running/task/$running")
    s1=$(cpu_nanoseconds "$server")
    [ "$1" != "$floor" ] && { rate=$("$read_frame_rate" "$place" 2>>"$work/errors") || rate='?'; }
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$running/status")
    kill -TERM "$running"
    wait "$running" 2>/dev/null
    running=
    awk -v p="$((p1 - p0))" -v t="$((t1 - t0))" -v s="$((s1 - s0))" -v peak="$peak" -v rate="$rate" \
        'BEGIN { printf "%.2f %.2f %.2f %d %s\n", p / 3e7, t / 3e7, s / 3e7, peak, rate }'
}

sizes="640x480 1280x1024 1920x1080 3840x2160"
for size in $sizes; do
    start_server "$size"
    # The picture's place: 640x480 scaled as large as it fits with its aspect kept, centred.
    width=${size%x*}
    height=${size#*x}
    fitted=$((width * 3 <= height * 4 ? width : height * 4 / 3))
    place=$(((width - fitted) / 2)),$(((height - fitted * 3 / 4) / 2)),$fitted,$((fitted * 3 / 4))
    for ((round = 1; round <= rounds; ++round)); do
        # The sides in turn, the first rotating from round to round.
        read -ra order <<<"$sides"
        count=${#order[@]}
        for ((i = 0; i < count; ++i)); do
            side=${order[$(((i + round - 1) % count))]}
            case $side in
                old) figures=$(run "$old") ;;
                new) figures=$(run "$new" "$@") ;;
                floor) figures=$(run "$floor" push) ;;
            esac || exit 1
            echo "$size $side $round $figures" >>"$work/figures"
        done
    done
done
stop_server

echo "full-screen at each size, median of $rounds rounds (new runs with: ${*:-no options});"
echo "processor time over 3 s in per cent of one core, peak memory (VmHWM) before the end"
awk -v sizes="$sizes" -v sides="$sides" -v goal="$ratio_goal" -v goals="$memory_goals" '
    { key = $1 " " $2; process[key, $3] = $4; thread[key, $3] = $5; server[key, $3] = $6; peak[key, $3] = $7
      rate[key, $3] = $8
      if ($3 > rounds) rounds = $3 }
    function median(list, count,    sorted, i, j, t) {
        for (i = 1; i <= count; ++i) sorted[i] = list[i]
        for (i = 2; i <= count; ++i) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
        return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
    }
    function over_rounds(values, key,    list, r) {
        for (r = 1; r <= rounds; ++r) list[r] = values[key, r]
        return median(list, rounds)
    }
    # The figures read in the rounds, as read: a median would hide one that could not be read.
    function rates(key,    r, list) {
        if (rate[key, 1] == "-") return "-"
        for (r = 1; r <= rounds; ++r) list = list (r > 1 ? "," : "") rate[key, r]
        return list
    }
    # With the X server or without: a program may move work into the server or out of it.
    function ratio_to_floor(size, side, with_server,    list, r, floor) {
        for (r = 1; r <= rounds; ++r) {
            floor = process[size " floor", r] + with_server * server[size " floor", r]
            list[r] = floor > 0 ? (process[size " " side, r] + with_server * server[size " " side, r]) / floor : 0
        }
        return median(list, rounds)
    }
    END {
        n = split(sizes, size, " "); m = split(sides, side, " ")
        split(goals, goal_list, " ")
        for (g in goal_list) { split(goal_list[g], part, "="); memory_goal[part[1]] = part[2] }
        printf "%-10s %-5s %8s %12s %9s %9s %10s\n", "size", "side", "process", "main thread", "X server", "peak MB",
               "FPS shown"
        for (i = 1; i <= n; ++i) for (j = 1; j <= m; ++j) {
            key = size[i] " " side[j]
            printf "%-10s %-5s %7.1f%% %11.1f%% %8.1f%% %9.1f %10s\n", size[i], side[j], over_rounds(process, key),
                   over_rounds(thread, key), over_rounds(server, key), over_rounds(peak, key) / 1024,
                   rates(key)
        }
        printf "\nthe program'"'"'s processor time over the floor'"'"'s (median of the rounds'"'"' ratios), goal <= %sx;\n", goal
        printf "beside it in brackets, the same with the X server'"'"'s time added to each side'"'"'s\n"
        for (i = 1; i <= n; ++i) {
            line = sprintf("%-10s", size[i])
            for (j = 1; j <= m; ++j) if (side[j] != "floor")
                line = line sprintf("  %s %5.2fx (%5.2fx)", side[j], ratio_to_floor(size[i], side[j], 0),
                                    ratio_to_floor(size[i], side[j], 1))
            print line
        }
        printf "\nthe program'"'"'s peak memory beside its goals\n"
        for (i = 1; i <= n; ++i) {
            if (!(size[i] in memory_goal)) continue
            line = sprintf("%-10s", size[i])
            for (j = 1; j <= m; ++j) if (side[j] != "floor")
                line = line sprintf("  %s %6.1f MB", side[j], over_rounds(peak, size[i] " " side[j]) / 1024)
            print line sprintf("  (goal <= %s MB)", memory_goal[size[i]])
        }
    }' "$work/figures"
