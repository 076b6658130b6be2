// The table of ratios to the floors printed after a benchmark program's own output.
#include "bench/common/ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Seconds per iteration of each run by "function/args" (the median when repeated).
std::map<std::string, double> times;

std::string Key(const std::string& function, const std::string& args) {
    return args.empty() ? function : function + "/" + args;
}

// The library's console output, also noting each run's time for the ratios printed after it.
struct RecordingReporter : benchmark::ConsoleReporter {
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || median)) {
                times[Key(run.run_name.function_name, run.run_name.args)] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// "BM_ScrollRect/123" is measured against "BM_ScrollRectFloor/123".
std::string FloorKey(const std::string& key) {
    const std::size_t slash = key.find('/');
    return slash == std::string::npos ? key + "Floor"
                                      : key.substr(0, slash) + "Floor" + key.substr(slash);
}

void PrintRatios(const char* goal) {
    std::printf("\nTime against the memcpy floor (%s):\n", goal);
    for (const auto& [key, seconds] : times) {
        const auto floor = times.find(FloorKey(key));
        if (floor != times.end() && floor->second > 0) {
            std::printf("  %-24s %12.0f ns  floor %12.0f ns  ratio %.2fx\n", key.c_str(),
                        seconds * 1e9, floor->second * 1e9, seconds / floor->second);
        }
    }
}

}  // namespace

int BENCH_RunWithFloors(int argc, char** argv, const char* goal) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatios(goal);
    return 0;
}
