// The pacers' schedule: one period after the last deadline, afresh after a late flip.
#include "platform/desktop/deadline.h"

std::int64_t DEADLINE_Next(DEADLINE_Schedule* schedule, std::int64_t now_ns,
                           std::int64_t period_ns) {
    std::int64_t wake_ns = 0;
    if (schedule->next_ns == 0 || now_ns > schedule->next_ns + period_ns) {
        schedule->next_ns = now_ns;
    } else if (now_ns < schedule->next_ns) {
        wake_ns = schedule->next_ns;
    }
    schedule->next_ns += period_ns;
    return wake_ns;
}
