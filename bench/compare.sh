#!/bin/bash
# Times two builds of one benchmark side by side: the old and the new binary run in turn for a
# number of rounds, the first to run alternating, and each benchmark's new/old ratio is taken
# within each round. The median of those ratios holds up on a shared, noisy machine, where the
# times of single runs do not. Each run counts a benchmark's fastest repetition.
#
#   bench/compare.sh OLD_BINARY NEW_BINARY [ROUNDS] [BENCHMARK_FILTER]
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 OLD_BINARY NEW_BINARY [ROUNDS] [BENCHMARK_FILTER]" >&2
    exit 2
fi
old=$1
new=$2
rounds=${3:-5}
filter=${4:-.}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: "name microseconds" for each benchmark's fastest repetition.
run() {
    "$1" --benchmark_filter="$filter" --benchmark_out="$work/out.json" \
        --benchmark_out_format=json > /dev/null 2>&1
    awk -F': ' '
        /"name":/ { gsub(/[",]/, "", $2); name = $2 }
        /"run_type":/ { gsub(/[",]/, "", $2); type = $2 }
        /"real_time":/ { gsub(/,/, "", $2); time = $2 + 0 }
        /"time_unit":/ {
            gsub(/[",]/, "", $2)
            scale = $2 == "ns" ? 1e-3 : $2 == "ms" ? 1e3 : $2 == "s" ? 1e6 : 1
            if (type == "iteration" && (!(name in best) || time * scale < best[name]))
                best[name] = time * scale
        }
        END { for (n in best) printf "%s %.4f\n", n, best[n] }' "$work/out.json"
}

for ((round = 1; round <= rounds; ++round)); do
    if ((round % 2)); then first=old; else first=new; fi
    for side in $first $([ $first = old ] && echo new || echo old); do
        binary=$old
        [ "$side" = new ] && binary=$new
        run "$binary" | sed "s/^/$round $side /" >> "$work/times"
    done
    echo "round $round of $rounds done" >&2
done

awk '
    function median(list, count,    sorted, i, j, t) {
        for (i = 1; i <= count; ++i) sorted[i] = list[i]
        for (i = 2; i <= count; ++i)
            for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) {
                t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
            }
        return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
    }
    { time[$3, $1, $2] = $4; names[$3] = 1; if ($1 > rounds) rounds = $1 }
    END {
        printf "%-32s %10s %10s %10s\n", "benchmark (median of rounds)", "old us", "new us", "new/old"
        for (name in names) {
            n = 0
            for (r = 1; r <= rounds; ++r) {
                if (((name, r, "old") in time) && ((name, r, "new") in time)) {
                    ++n
                    olds[n] = time[name, r, "old"]; news[n] = time[name, r, "new"]
                    ratios[n] = news[n] / olds[n]
                }
            }
            if (n > 0)
                printf "%-32s %10.2f %10.2f %9.3fx\n", name, median(olds, n), median(news, n),
                       median(ratios, n)
        }
    }' "$work/times" | { read -r header; echo "$header"; sort; }
