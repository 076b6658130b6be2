// What the files on WIC share: COM interfaces held until they go out of scope, a failed call's
// line, and the imaging factory on the thread's COM. Included by os_* files only, after <windows.h>
// and <wincodec.h>.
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

// Starts the thread's COM once (S_FALSE, already started, is as good) and makes WIC's
// factory into *factory, which the caller then holds. False with *reason ("No image coder
// (WIC): ..." naming what is missing, or the failed start) when there is none.
inline bool OSCOM_Factory(const char* no_factory, Held<IWICImagingFactory>* factory,
                          std::string* reason) {
    static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) {
        *reason = OSCOM_Failed("CoInitializeEx", com);
        return false;
    }
    const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(&factory->p));
    if (FAILED(hr)) {
        *reason = OSCOM_Failed(no_factory, hr);
        return false;
    }
    return true;
}
