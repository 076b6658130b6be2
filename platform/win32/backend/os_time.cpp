// The platform's millisecond clocks on its SDK.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <mmsystem.h>

#include "platform/win32/backend/os_time.h"

std::uint32_t OSTIME_TickCount() {
    return GetTickCount();
}

std::uint32_t OSTIME_MultimediaTime() {
    return timeGetTime();
}
