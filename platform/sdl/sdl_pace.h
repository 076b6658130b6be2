// The SDL2 backend's pacer: flips held to the display's refresh rate where no vsync holds
// them, and the clock it keeps.
#pragma once

#include <cstdint>

#include <SDL.h>

// CLOCK_MONOTONIC in nanoseconds (CLOCKS_NowNs): the clock the pacer, the vsync check and
// the overlays share.
std::int64_t PACE_NowNs();

// Takes the refresh rate of the display window is on: the rate the pacer holds flips to, 60
// when the display reports none. Called by the device when it makes a present path and when
// the mode is set.
void PACE_TakeRate(SDL_Window* window);

// The rate in force in frames per second, and its period.
int PACE_RefreshRate();
std::int64_t PACE_PeriodNs();

// Called right before a flip is shown: sleeps (never spins) to the flip's deadline, one period
// after the last. A flip more than a period late shows at once and starts the schedule afresh.
void PACE_Wait();

// Forgets the schedule: the next flip shows at once. Called when a present path is dropped
// and when vsync stops holding flips.
void PACE_Restart();
