// The monotonic clock, read once here: the layer's two millisecond clocks and the nanoseconds.
#include "platform/posix/clocks.h"

#include <ctime>

#include "platform/clocks.h"

namespace {

constexpr std::int64_t NS_PER_S = 1'000'000'000;
constexpr std::int64_t NS_PER_MS = 1'000'000;

// Milliseconds since boot cut to 32 bits: wraps after about 49.7 days, as the platform's
// clocks do.
DWORD MonotonicMs() {
    return static_cast<DWORD>(static_cast<std::uint64_t>(CLOCKS_NowNs() / NS_PER_MS));
}

}  // namespace

std::int64_t CLOCKS_NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * NS_PER_S + now.tv_nsec;
}

DWORD GetTickCount() {
    return MonotonicMs();
}

DWORD timeGetTime() {
    return MonotonicMs();
}
