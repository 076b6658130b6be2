// The message parameters every backend builds the same way from its own events.
#pragma once

#include "platform/base_types.h"

// WM_KEYDOWN's lParam: repeat count 1, the scan code's low byte in bits 16-23 (0 where the
// backend has none), and bit 30 set when the key was already down (auto-repeat).
inline LPARAM PLAT_KeyDownParam(unsigned scan_code, bool repeat) {
    LPARAM param = 1 | (static_cast<LPARAM>(scan_code & 0xFF) << 16);
    if (repeat) {
        param |= LPARAM{1} << 30;
    }
    return param;
}

// WM_SETCURSOR's lParam for a pointer moving over the client area: HTCLIENT in the low word,
// WM_MOUSEMOVE in the high word.
inline LPARAM PLAT_SetCursorClientMoveParam() {
    constexpr LPARAM HIT_CLIENT = 1;
    constexpr LPARAM MOUSE_MOVE = 0x0200;
    return HIT_CLIENT | (MOUSE_MOVE << 16);
}
