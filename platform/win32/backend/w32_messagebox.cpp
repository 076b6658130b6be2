// MessageBoxA of the layer: the platform's own box.
#include "platform/desktop/picture_run.h"
#include "platform/desktop/policy.h"
#include "platform/win32/backend/os_box.h"
#include "platform/window.h"

int MessageBoxA(HWND /*hWnd*/, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    // A box after the program's read of its picture: the start directory is back first.
    PRUN_Called(BACKEND_NowNs());
    // The owner is a window of the layer, not of the platform: the box has none, in front.
    return OSBOX_Show(lpText != nullptr ? lpText : "", lpCaption != nullptr ? lpCaption : "Error",
                      uType);
}
