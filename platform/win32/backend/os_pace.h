// Frame pacing, seen from the layer's side: one frame per refresh period, slept to, never spun
// for. Implemented on the platform's SDK.
#pragma once

#include <cstdint>

// A monotonic clock in nanoseconds (the performance counter).
std::int64_t OSPACE_NowNs();

// Takes the refresh rate of the monitor the frames go to (0: unknown, 60 is assumed) and
// starts the pacing afresh. Called when the window is made or moves to another monitor.
void OSPACE_Start(int refresh_hz);
int OSPACE_RefreshHz();
std::int64_t OSPACE_PeriodNs();

// Returns at the next frame's time: the compositor's frame clock where there is one and it
// really waits, else the next deadline of a high-resolution waitable timer. A frame that came
// more than a period late starts the deadlines afresh instead of hurrying to catch up.
void OSPACE_Wait();

// What paces the frames, for the --verbose line.
const char* OSPACE_How();
