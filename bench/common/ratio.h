// Runs a benchmark program's benchmarks and prints each one's time beside its floor's.
#pragma once

// Called from a benchmark program's main: runs everything registered (honouring the usual
// --benchmark_ flags), then prints, for every benchmark "BM_X" with arguments "/a", its time
// beside that of "BM_XFloor/a" and their ratio; goal is printed above that table. With
// repetitions the medians are compared. Returns the process exit code.
int BENCH_RunWithFloors(int argc, char** argv, const char* goal);
