/*
 * Runs the registered benchmarks and then prints how their times compare with each other and with
 * fixed goals. The reporter sits between the library and the console: it stores the fastest time
 * under each benchmark's name while the usual output goes on. Once all runs are over, the ratio
 * and time tables are filled by looking those names up, so a benchmark that was filtered out or
 * failed simply has no row.
 */
#include "bench/ratio_report.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Keeps each benchmark's fastest time per iteration, in seconds whatever unit it reports in,
// and shows repeated benchmarks by their statistics alone.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // The adjusted time is in the run's own unit, and the multiplier is that unit's
                // count per second: 250 us becomes 250 / 1,000,000 = 0.00025 s.
                const double time =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                // The first repetition inserts its time; later ones find the entry and can only
                // lower it.
                const auto [entry, added] = Times.try_emplace(run.benchmark_name(), time);
                if (!added)
                    entry->second = std::min(entry->second, time);
            }
            // A benchmark run once has no aggregates, so its single run is shown. Errors are shown
            // whatever the number of repetitions.
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1 || run.error_occurred)
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }
    std::map<std::string, double> Times;
};

} // namespace

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<RatioGoal>& ratios,
                            const std::vector<std::string>& notes, const std::vector<TimeGoal>& times)
{
    // The defaults come first: a flag given on the command line comes later and wins.
    std::string repetitions = "--benchmark_repetitions=10";
    std::string minTime = "--benchmark_min_time=0.1";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    // Initialize takes writable char pointers, so the flags are held in named strings that live
    // until the function ends.
    std::vector<char*> arguments = {argv[0], repetitions.data(), minTime.data(), interleaving.data()};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    // Added after the count is taken, so the list ends in a null pointer as argv does without it
    // counting as an argument.
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    // A mistyped flag ends the program here, before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const std::string& note : notes)
        std::printf("%s\n", note.c_str());
    bool printedHeader = false;
    for (const RatioGoal& ratio : ratios) {
        const auto measured = reporter.Times.find(ratio.measured);
        const auto floor = reporter.Times.find(ratio.floor);
        // Either side may be missing, for example after a filter on the command line. A floor of
        // zero is passed over because it would be divided by.
        if (measured == reporter.Times.end() || floor == reporter.Times.end() || floor->second <= 0)
            continue;
        if (!printedHeader) {
            std::printf("\n%-28s %10s   %-24s %10s %8s %8s\n", "measured", "us", "against", "us", "ratio",
                        "goal");
            printedHeader = true;
        }
        // Both times are in seconds, so 30 us against 24 us gives 1.25, which still meets a goal
        // of 1.25.
        const double value = measured->second / floor->second;
        std::printf("%-28s %10.2f   %-24s %10.2f %7.2fx", ratio.measured.c_str(), measured->second * 1e6,
                    ratio.floor.c_str(), floor->second * 1e6, value);
        if (ratio.goal > 0)
            std::printf(" %7.2fx %s\n", ratio.goal, value <= ratio.goal ? "met" : "NOT MET");
        else
            std::printf(" %8s\n", "-");
    }
    // The second table has its own header, again printed only if a row follows.
    printedHeader = false;
    for (const TimeGoal& time : times) {
        const auto measured = reporter.Times.find(time.measured);
        if (measured == reporter.Times.end())
            continue;
        if (!printedHeader) {
            std::printf("\n%-28s %10s %10s\n", "measured", "us", "goal us");
            printedHeader = true;
        }
        const double microseconds = measured->second * 1e6;
        std::printf("%-28s %10.2f %10.2f %s\n", time.measured.c_str(), microseconds, time.microseconds,
                    microseconds <= time.microseconds ? "met" : "NOT MET");
    }
    // A goal that is not met shows in the tables alone and does not change the exit status.
    return 0;
}
