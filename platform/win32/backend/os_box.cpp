// Message boxes and the standard streams on the platform's SDK.
#include <windows.h>

#include <cstring>

#include "platform/win32/backend/os_box.h"

int OSBOX_Show(const char* text, const char* caption, unsigned type) {
    // In front of the full-screen window, which is not topmost: the box is what matters now.
    return MessageBoxA(nullptr, text, caption, type | MB_SETFOREGROUND | MB_TOPMOST);
}

bool OSBOX_WriteStream(bool error, const char* text) {
    HANDLE stream = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD length = static_cast<DWORD>(std::strlen(text));
    DWORD written = 0;
    return WriteFile(stream, text, length, &written, nullptr) && written == length;
}
