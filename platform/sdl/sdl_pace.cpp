// The SDL2 backend's pacer: one flip per refresh period, slept to, never spun for.
#include "platform/sdl/sdl_pace.h"

#include <cerrno>
#include <ctime>

#include "platform/desktop/deadline.h"
#include "platform/posix/clocks.h"

namespace {

constexpr int DEFAULT_REFRESH_HZ = 60;
constexpr std::int64_t NS_PER_S = 1'000'000'000;

int refresh_hz = DEFAULT_REFRESH_HZ;
DEADLINE_Schedule schedule;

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
    return CLOCKS_NowNs();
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
    const std::int64_t wake_ns = DEADLINE_Next(&schedule, PACE_NowNs(), PACE_PeriodNs());
    if (wake_ns != 0) {
        SleepUntil(wake_ns);
    }
}

void PACE_Restart() {
    schedule = DEADLINE_Schedule{};
}
