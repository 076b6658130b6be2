// Message boxes, the standard streams and the system's reasons on the platform's SDK.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/win32/backend/os_box.h"

namespace {

// text as UTF-16 when it is UTF-8; empty when it is not (or is empty).
std::wstring Wide(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 1) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

}  // namespace

int OSBOX_Show(const char* text, const char* caption, unsigned type) {
    // In front of the full-screen window, which is not topmost: the box is what matters now.
    const UINT flags = type | MB_SETFOREGROUND | MB_TOPMOST;
    const std::wstring wide_text = Wide(text);
    const std::wstring wide_caption = Wide(caption);
    if ((wide_text.empty() && *text != '\0') || (wide_caption.empty() && *caption != '\0')) {
        return MessageBoxA(nullptr, text, caption, flags);
    }
    return MessageBoxW(nullptr, wide_text.c_str(), wide_caption.c_str(), flags);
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

std::string OSBOX_LastError() {
    const DWORD code = GetLastError();
    wchar_t* words = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::string said;
    if (length > 0 && words != nullptr) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, words, static_cast<int>(length), nullptr,
                                              0, nullptr, nullptr);
        said.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
        WideCharToMultiByte(CP_UTF8, 0, words, static_cast<int>(length), said.data(), bytes,
                            nullptr, nullptr);
    }
    if (words != nullptr) {
        LocalFree(words);
    }
    // The system's words end in a full stop and a line break.
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' ||
                             said.back() == '.')) {
        said.pop_back();
    }
    return said.empty() ? "error " + std::to_string(code) : said;
}
