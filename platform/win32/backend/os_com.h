// What the files on WIC share: COM interfaces held until they go out of scope, and a failed
// call's line. Included by os_* files only, after <windows.h>.
#pragma once

#include <cstdio>
#include <string>

// Releases a COM interface when it goes out of scope.
template <typename T>
struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p != nullptr) {
            p->Release();
        }
    }
};

// "step failed (0x80004005)".
inline std::string OSCOM_Failed(const char* step, HRESULT hr) {
    char line[96];
    std::snprintf(line, sizeof line, "%s failed (0x%08lX)", step, static_cast<unsigned long>(hr));
    return line;
}
