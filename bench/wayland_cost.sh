#!/bin/bash
# What the program costs on its own Wayland screen, beside the floor: under Weston's X11 back end
# with its pixman renderer, on an Xvfb of each size, full-screen. The sides are the program,
# "lumiblend_wayland_floor push" (an output-size XRGB8888 buffer a frame callback) and
# "lumiblend_wayland_floor viewport" (a 640x480 buffer the compositor scales to the output: the
# other way to fill it). Each round runs every side in turn, the first rotating, and reads from
# /proc over three seconds the processor time of the client, of Weston and of the X server; the
# frames shown in that time (the program's red figure, read off the screen, or the floor's own
# count); and the client's peak resident memory (VmHWM) before it is ended. Medians of the rounds
# are printed: processor time per shown frame, and the program's over the floor's (client +
# Weston) beside the goal.
#
#   bench/wayland_cost.sh [ROUNDS] [SIZE]...     sizes default to 1920x1080 3840x2160; uses the
#                                                build in build/ (BUILD=folder for another one)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD=${BUILD:-build}
rounds=${1:-3}
shift $(($# > 0 ? 1 : 0))
sizes=${*:-1920x1080 3840x2160}
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [ROUNDS] [SIZE]..." >&2
    exit 2
fi
ratio_goal=1.3
memory_goals="1920x1080=30 3840x2160=60"

scripts/need-packages xvfb weston libx11-dev || exit 1
# shellcheck source=.ci/x11-session.sh
source .ci/x11-session.sh
build_program || exit 1
cmake --build "$BUILD" --target lumiblend_wayland_floor lumiblend_frame_rate_shown -j 3 >/dev/null || {
    echo "$0: cannot build lumiblend_wayland_floor and lumiblend_frame_rate_shown in $BUILD" >&2
    exit 1
}
floor=$PWD/$BUILD/bench/lumiblend_wayland_floor
read_frame_rate=$PWD/$BUILD/bench/lumiblend_frame_rate_shown
runtime=$work/runtime
mkdir -m 700 "$runtime"
compositor=
finish() {
    # shellcheck disable=SC2086
    end_processes $running $compositor
    running=
    cleanup
}
trap finish EXIT

cpu_nanoseconds() {  # cpu_nanoseconds PID: every thread's time on the processor
    awk '{ sum += $1 } END { printf "%.0f\n", sum }' "/proc/$1"/task/*/schedstat 2>/dev/null
}

run() {  # run side BINARY [OPTION]...: prints "client-ms compositor-ms server-ms peak-kB frames"
    local side=$1
    shift
    (cd "$samples" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=lumiblend-bench DISPLAY='' exec "$@") \
        2>"$work/client.err" &
    running=$!
    sleep 1.5
    if ! alive "$running"; then
        echo "$0: ${1@Q} ended at once: $(cat "$work/client.err")" >&2
        exit 1
    fi
    local c0 w0 s0 c1 w1 s1 peak frames=0
    c0=$(cpu_nanoseconds "$running")
    w0=$(cpu_nanoseconds "$compositor")
    s0=$(cpu_nanoseconds "$server")
    sleep 3
    c1=$(cpu_nanoseconds "$running")
    w1=$(cpu_nanoseconds "$compositor")
    s1=$(cpu_nanoseconds "$server")
    if [ "$side" = program ]; then
        frames=$( ("$read_frame_rate" "$place" 2>/dev/null || echo 0) | awk '{ print $1 * 3 }')
    fi
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$running/status")
    kill -TERM "$running"
    wait "$running" 2>/dev/null
    running=
    if [ "$side" != program ]; then
        frames=$(awk '/^frames/ && $4 > 0 { printf "%.1f", $2 / $4 * 3 }' "$work/client.err")
    fi
    awk -v c="$((c1 - c0))" -v w="$((w1 - w0))" -v s="$((s1 - s0))" -v peak="$peak" -v frames="${frames:-0}" \
        'BEGIN { printf "%.1f %.1f %.1f %d %s\n", c / 1e6, w / 1e6, s / 1e6, peak, frames }'
}

for size in $sizes; do
    start_server "$size"
    XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --width="${size%x*}" \
        --height="${size#*x}" --socket=lumiblend-bench --idle-time=0 --no-config >"$work/weston.log" 2>&1 &
    compositor=$!
    for _ in $(seq 100); do
        [ -S "$runtime/lumiblend-bench" ] && grep -q "weston-desktop-shell" "$work/weston.log" && break
        sleep 0.1
    done
    sleep 1
    width=${size%x*}
    height=${size#*x}
    fitted=$((width * 3 <= height * 4 ? width : height * 4 / 3))
    place=$(((width - fitted) / 2)),$(((height - fitted * 3 / 4) / 2)),$fitted,$((fitted * 3 / 4))
    for ((round = 1; round <= rounds; ++round)); do
        order=(program push viewport)
        for ((i = 0; i < 3; ++i)); do
            side=${order[$(((i + round - 1) % 3))]}
            case $side in
                program) figures=$(run program "$program") ;;
                *) figures=$(run "$side" "$floor" "$side") ;;
            esac || exit 1
            echo "$size $side $round $figures" >>"$work/figures"
        done
    done
    end_processes $compositor
    compositor=
    stop_server
done

echo "full-screen under Weston (X11 back end, pixman renderer), median of $rounds rounds of 3 s;"
echo "processor time per shown frame in ms: the client, Weston, both, and the X server apart"
awk -v sizes="$sizes" -v goal="$ratio_goal" -v goals="$memory_goals" '
    { key = $1 " " $2; client[key, $3] = $4; weston[key, $3] = $5; server[key, $3] = $6; peak[key, $3] = $7
      frames[key, $3] = $8; if ($3 > rounds) rounds = $3 }
    function median(list, count,    sorted, i, j, t) {
        for (i = 1; i <= count; ++i) sorted[i] = list[i]
        for (i = 2; i <= count; ++i) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
        return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
    }
    function per_frame(values, key, r) { return frames[key, r] > 0 ? values[key, r] / frames[key, r] : 0 }
    function both(key, r) { return per_frame(client, key, r) + per_frame(weston, key, r) }
    function over_rounds(what, values, key,    list, r) {
        for (r = 1; r <= rounds; ++r) list[r] = what == "both" ? both(key, r) : what == "per frame" ? per_frame(values, key, r) : values[key, r]
        return median(list, rounds)
    }
    END {
        split(goals, goal_list, " ")
        for (g in goal_list) { split(goal_list[g], part, "="); memory_goal[part[1]] = part[2] }
        printf "%-10s %-9s %7s %7s %9s %8s %6s %8s\n", "size", "side", "client", "Weston", "together", "X server", "fps",
            "peak MB"
        n = split(sizes, size, " ")
        split("program push viewport", side, " ")
        for (i = 1; i <= n; ++i) {
            for (j = 1; j <= 3; ++j) {
                key = size[i] " " side[j]
                printf "%-10s %-9s %7.2f %7.2f %9.2f %8.2f %6.1f %8.1f\n", size[i], side[j],
                    over_rounds("per frame", client, key), over_rounds("per frame", weston, key), over_rounds("both", client, key),
                    over_rounds("per frame", server, key), over_rounds("plain", frames, key) / 3,
                    over_rounds("plain", peak, key) / 1024
            }
            for (r = 1; r <= rounds; ++r) {
                floor = both(size[i] " push", r)
                ratios[r] = floor > 0 ? both(size[i] " program", r) / floor : 0
            }
            ratio = median(ratios, rounds)
            printf "%-10s program / push, client + Weston a frame: %.2fx (goal <= %.1fx) %s\n", size[i], ratio, goal,
                ratio <= goal ? "met" : "NOT MET"
            if (size[i] in memory_goal) {
                mb = over_rounds("plain", peak, size[i] " program") / 1024
                printf "%-10s program peak memory: %.1f MB (goal <= %d MB) %s\n", size[i], mb, memory_goal[size[i]],
                    mb <= memory_goal[size[i]] ? "met" : "NOT MET"
            }
        }
    }' "$work/figures"
