// Runs a benchmark program's benchmarks and prints each one's time beside its floor's.
#pragma once

#include <string>
#include <vector>

// A measured benchmark and the baseline it is compared with, both by their full run names
// (for example "BM_Present/2560" and "BM_MemcpyFloor/1228800").
struct BENCH_Pair {
    std::string work;
    std::string floor;
};

// Called from a benchmark program's main: runs everything registered (honouring the usual
// --benchmark_ flags), then prints "work / floor = ratio" for each pair that ran. Returns the
// process exit code.
int BENCH_RunWithRatios(int argc, char** argv, const std::vector<BENCH_Pair>& pairs);
