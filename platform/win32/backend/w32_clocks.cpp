// GetTickCount and timeGetTime of the layer: the platform's own clocks.
#include "platform/clocks.h"
#include "platform/win32/backend/os_time.h"

DWORD GetTickCount() {
    return OSTIME_TickCount();
}

DWORD timeGetTime() {
    return OSTIME_MultimediaTime();
}
