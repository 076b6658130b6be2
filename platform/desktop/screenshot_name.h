// Screenshot file names: one per second of local time, numbered within the second.
#pragma once

#include <ctime>
#include <string>

// Same-second screenshots get -2, -3 ...; past this many the directory is treated as full.
inline constexpr int SHOT_MAX_SAME_SECOND = 999;

// The name of the n-th screenshot (from 1) taken in the second when, in local time:
// "bandroll-20261218-181500.png", then "bandroll-20261218-181500-2.png" and so on. The
// backend's writer tries n = 1, 2 ... up to SHOT_MAX_SAME_SECOND until a name is free.
std::string SHOT_Name(std::time_t when, int n);
