// MessageBoxA of the layer: the platform's own box, the start-up boxes with their reasons.
#include "platform/desktop/picture_run.h"
#include "platform/desktop/policy.h"
#include "platform/desktop/startup_box.h"
#include "platform/win32/backend/os_box.h"
#include "platform/window.h"

int MessageBoxA(HWND /*hWnd*/, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    // A box after the program's read of its picture: the start directory is back first.
    PRUN_Called(BACKEND_NowNs());
    LPCSTR text = lpText != nullptr ? lpText : "";
    LPCSTR caption = lpCaption != nullptr ? lpCaption : "Error";
    // Started from Explorer nobody sees standard error: the box says why too. The owner is a
    // window of the layer, not of the platform: the box has none, in front.
    return OSBOX_Show(STARTBOX_Explain(text, caption, "bandroll.exe").c_str(), caption, uType);
}
