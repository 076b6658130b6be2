// The platform's millisecond clocks on its SDK.
#include <mmsystem.h>
#include <windows.h>

#include "platform/win32/backend/os_time.h"

std::uint32_t OSTIME_TickCount() {
    return GetTickCount();
}

std::uint32_t OSTIME_MultimediaTime() {
    return timeGetTime();
}
