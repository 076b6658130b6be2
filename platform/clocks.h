// The two millisecond clocks: the system tick count and the multimedia timer.
#pragma once

#include "platform/base_types.h"

// Milliseconds since an arbitrary start, as a 32-bit count that wraps after about 49.7 days.
// Called by the frame-rate measurement; each backend supplies its own clock.
DWORD GetTickCount();

// Milliseconds from the multimedia timer, 32-bit and wrapping like GetTickCount.
// Called by the frame loop for the elapsed time since the loop began.
DWORD timeGetTime();
