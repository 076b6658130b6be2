// The monotonic clock every POSIX backend reads: the layer's two millisecond clocks
// (platform/clocks.h) and the nanoseconds the pacer, the overlays and the Wayland waits share.
#pragma once

#include <cstdint>

// CLOCK_MONOTONIC in nanoseconds: never jumps with the wall clock. Any caller, any time.
std::int64_t CLOCKS_NowNs();
