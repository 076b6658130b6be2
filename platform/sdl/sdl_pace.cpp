// The SDL2 backend's pacer: one flip per refresh period, slept to, never spun for.
#include "platform/sdl/sdl_pace.h"

#include <cerrno>
#include <ctime>

#include "platform/posix/posix_clocks.h"

namespace {

constexpr int DEFAULT_REFRESH_HZ = 60;
constexpr std::int64_t NS_PER_S = 1'000'000'000;

int refresh_hz = DEFAULT_REFRESH_HZ;
std::int64_t next_deadline_ns = 0;

// Sleeps to the deadline itself and spins not at all: waking some tens of microseconds late
// (the kernel's timer slack) shows nowhere, since no real vertical blank is being hit, while
// even a short spin before every deadline showed as a few percent of the process's CPU.
void SleepUntil(std::int64_t deadline_ns) {
    timespec wake{static_cast<time_t>(deadline_ns / NS_PER_S),
                  static_cast<long>(deadline_ns % NS_PER_S)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

}  // namespace

std::int64_t PACE_NowNs() {
    return PXCLOCKS_NowNs();
}

void PACE_TakeRate(SDL_Window* window) {
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(window);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) {
        refresh_hz = mode.refresh_rate;
    } else {
        refresh_hz = DEFAULT_REFRESH_HZ;
    }
}

int PACE_RefreshRate() {
    return refresh_hz;
}

std::int64_t PACE_PeriodNs() {
    return NS_PER_S / refresh_hz;
}

void PACE_Wait() {
    std::int64_t now = PACE_NowNs();
    std::int64_t period = PACE_PeriodNs();
    if (next_deadline_ns == 0 || now > next_deadline_ns + period) {
        next_deadline_ns = now;
    } else if (now < next_deadline_ns) {
        SleepUntil(next_deadline_ns);
    }
    next_deadline_ns += period;
}

void PACE_Restart() {
    next_deadline_ns = 0;
}
