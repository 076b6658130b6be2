// The schedule every desktop pacer keeps where nothing else holds flips to the refresh rate:
// one flip per period, each deadline one period after the last. Plain arithmetic; each backend
// sleeps with its own clock and timer.
#pragma once

#include <cstdint>

struct DEADLINE_Schedule {
    std::int64_t next_ns = 0;  // the next flip's deadline; 0: none yet (the next shows at once)
};

// Called by a pacer right before a flip at now_ns: the time to sleep to before showing it,
// or 0 to show it at once; the schedule moves one period on. A flip more than a period late
// shows at once and starts the schedule afresh.
std::int64_t DEADLINE_Next(DEADLINE_Schedule* schedule, std::int64_t now_ns,
                           std::int64_t period_ns);
