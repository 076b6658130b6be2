// The user's pictures folder on the platform's SDK: the Pictures known folder.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>

#include "platform/win32/backend/os_folder.h"

bool OSFOLDER_Pictures(std::string* folder, std::string* reason) {
    PWSTR wide = nullptr;
    // Not verified: a missing folder is made by the caller, who says why when it cannot be.
    HRESULT result = SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DONT_VERIFY, nullptr, &wide);
    if (FAILED(result) || wide == nullptr) {
        CoTaskMemFree(wide);
        char text[64];
        std::snprintf(text, sizeof text, "the system names no Pictures folder (error 0x%08lX)",
                      static_cast<unsigned long>(result));
        *reason = text;
        return false;
    }
    BOOL lossy = FALSE;
    int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, &lossy);
    std::string narrow(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow.data(), size, nullptr, &lossy);
    }
    CoTaskMemFree(wide);
    if (size <= 1 || lossy) {
        *reason = "the Pictures folder's name cannot be written in the system's code page";
        return false;
    }
    narrow.resize(static_cast<std::size_t>(size - 1));
    *folder = narrow;
    return true;
}
