// The native backend's lines for the user: the standard streams, a box where there are none.
#include "platform/win32/backend/w32_tell.h"

#include "platform/win32/backend/os_box.h"

namespace {

// MessageBoxA's icons, as the platform numbers them.
constexpr unsigned ICON_ERROR = 0x10;
constexpr unsigned ICON_INFORMATION = 0x40;

}  // namespace

void W32TELL_Line(bool error, const std::string& text, bool box) {
    if (OSBOX_WriteStream(error, text.c_str()) || !box) {
        return;
    }
    std::string shown = text;
    while (!shown.empty() && shown.back() == '\n') {
        shown.pop_back();
    }
    OSBOX_Show(shown.c_str(), "bandroll", error ? ICON_ERROR : ICON_INFORMATION);
}
