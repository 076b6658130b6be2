// Message boxes and the standard streams on the platform's SDK.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/win32/backend/os_box.h"

namespace {

// UTF-8 (of which the program's own ASCII lines are part) as the platform's UTF-16.
std::wstring Wide(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (size <= 1) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    return wide;
}

}  // namespace

int OSBOX_Show(const char* text, const char* caption, unsigned type) {
    // In front of the full-screen window, which is not topmost: the box is what matters now.
    // The text in UTF-16, so that a file's name shows as it is.
    return MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                       type | MB_SETFOREGROUND | MB_TOPMOST);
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
