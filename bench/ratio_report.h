// Runs the registered benchmarks and prints, after them, the ratio of each measured case to its
// floor measured in the same run, beside the goal it is held to. Ratios, not absolute times,
// are what stay comparable on a shared, noisy machine.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

struct RatioGoal {
    std::string measured; // benchmark name, as registered (with its arguments)
    std::string floor;    // the benchmark it is compared with
    double goal;          // the ratio it should stay under; 0: no goal, just reported
};

// A time a benchmark should stay under, for a step that has no floor to be compared with.
struct TimeGoal {
    std::string measured;
    double microseconds;
};

// Runs every benchmark selected on the command line, then prints the notes, the ratios whose
// two sides ran and the times of those measured against a time goal. Unless the command line says otherwise, each benchmark runs ten short
// repetitions in random order, so that both sides of a ratio meet the same passing load, and
// each side counts its fastest repetition: other work on the machine only ever adds time.
// Returns the process exit code.
int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<RatioGoal>& ratios,
                            const std::vector<std::string>& notes, const std::vector<TimeGoal>& times = {});
