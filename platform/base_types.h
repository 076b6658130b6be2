// Integer types, handles and results shared by every service of the platform layer.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = int;
using ATOM = WORD;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = LONG;
using LPSTR = char*;
using LPCSTR = const char*;
using HANDLE = void*;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// Handles are opaque pointers to records the layer owns; the program only passes them back.
using HINSTANCE = struct PlatInstance*;
using HWND = struct PlatWindow*;
using HICON = struct PlatIcon*;
using HCURSOR = struct PlatCursor*;
using HBRUSH = struct PlatBrush*;
using HMENU = struct PlatMenu*;
using HDC = struct PlatDeviceContext*;

// HRESULT values: bit 31 set means failure.
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
