#include "bench/ratio_report.h"

#include <cstdio>
#include <map>

namespace {

// Passes everything to the console reporter and keeps each run's time per iteration.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> Times;
};

} // namespace

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<RatioGoal>& ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool printedHeader = false;
    for (const RatioGoal& ratio : ratios) {
        const auto measured = reporter.Times.find(ratio.measured);
        const auto floor = reporter.Times.find(ratio.floor);
        if (measured == reporter.Times.end() || floor == reporter.Times.end() || floor->second <= 0)
            continue;
        if (!printedHeader) {
            std::printf("\n%-44s %-30s %8s %8s\n", "measured", "against", "ratio", "goal");
            printedHeader = true;
        }
        const double value = measured->second / floor->second;
        if (ratio.goal > 0) {
            std::printf("%-44s %-30s %7.2fx %7.2fx %s\n", ratio.measured.c_str(), ratio.floor.c_str(),
                        value, ratio.goal, value <= ratio.goal ? "met" : "NOT MET");
        } else {
            std::printf("%-44s %-30s %7.2fx %8s\n", ratio.measured.c_str(), ratio.floor.c_str(), value, "-");
        }
    }
    return 0;
}
