// Files made new on the platform's SDK: CREATE_NEW, so an existing file is never replaced.
#include <windows.h>

#include <cstdio>

#include "platform/win32/backend/os_file.h"

namespace {

// The platform's own words for an error code, on one line.
std::string Reason(DWORD code) {
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        text[--length] = '\0';
    }
    if (length == 0) {
        std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(code));
    }
    return text;
}

}  // namespace

OSFILE_Result OSFILE_CreateNew(const std::string& path, const void* bytes, std::size_t size,
                               std::string* reason) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            return OSFILE_Result::EXISTS;
        }
        *reason = Reason(code);
        return OSFILE_Result::FAILED;
    }
    DWORD written = 0;
    bool ok =
        WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
    DWORD code = GetLastError();
    ok = CloseHandle(file) && ok;
    if (!ok) {
        // Our own file, made just now: a broken one is not left behind.
        DeleteFileA(path.c_str());
        *reason = Reason(code);
        return OSFILE_Result::FAILED;
    }
    return OSFILE_Result::WRITTEN;
}

std::string OSFILE_FullPath(const std::string& path) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) {
        return path;
    }
    return full;
}
