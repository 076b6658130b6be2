// The ratio table printed after a benchmark program's own output.
#include "bench/common/ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Keeps every run's time per iteration while the console shows the usual table.
struct RecordingReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.skipped) {
                seconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int BENCH_RunWithRatios(int argc, char** argv, const std::vector<BENCH_Pair>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-44s %-32s %s\n", "work", "floor", "ratio");
    for (const BENCH_Pair& pair : pairs) {
        auto work = reporter.seconds.find(pair.work);
        auto floor = reporter.seconds.find(pair.floor);
        if (work != reporter.seconds.end() && floor != reporter.seconds.end()) {
            std::printf("%-44s %-32s %.2fx\n", pair.work.c_str(), pair.floor.c_str(),
                        work->second / floor->second);
        }
    }
    return 0;
}
