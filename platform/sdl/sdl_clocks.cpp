// The two millisecond clocks of the SDL2 backend, both read from the monotonic clock.
#include <ctime>

#include "platform/clocks.h"

namespace {

// Milliseconds since boot cut to 32 bits: wraps after about 49.7 days, as the platform's
// clocks do, and never jumps with the wall clock.
DWORD MonotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto ms = static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
              static_cast<unsigned long long>(now.tv_nsec) / 1'000'000ULL;
    return static_cast<DWORD>(ms);
}

}  // namespace

DWORD GetTickCount() {
    return MonotonicMs();
}

DWORD timeGetTime() {
    return MonotonicMs();
}
