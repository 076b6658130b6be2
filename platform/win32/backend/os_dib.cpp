// The present path on the platform's SDK: a top-down 32-bit DIB section the size of the client
// area, blitted to the window's own device context rectangle by rectangle.
#include <windows.h>

#include <cstring>

#include "platform/win32/backend/os_dib.h"

namespace {

constexpr int BITS_PER_PIXEL = 32;

struct DibData {
    HBITMAP bitmap = nullptr;
    HDC memory_dc = nullptr;
    HGDIOBJ previous = nullptr;
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
};
DibData dib;

HWND Window() {
    return static_cast<HWND>(OSWIN_NativeHandle());
}

}  // namespace

bool OSDIB_Prepare(int width, int height) {
    OSDIB_Drop();
    if (width <= 0 || height <= 0 || Window() == nullptr) {
        return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // Negative: the first row in memory is the top one, as in the program's frame.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = BITS_PER_PIXEL;
    info.bmiHeader.biCompression = BI_RGB;
    HDC window_dc = GetDC(Window());
    dib.memory_dc = CreateCompatibleDC(window_dc);
    dib.bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &dib.pixels, nullptr, 0);
    ReleaseDC(Window(), window_dc);
    if (dib.memory_dc == nullptr || dib.bitmap == nullptr || dib.pixels == nullptr) {
        OSDIB_Drop();
        return false;
    }
    dib.previous = SelectObject(dib.memory_dc, dib.bitmap);
    dib.width = width;
    dib.height = height;
    // A new section's contents are zero already: black.
    return true;
}

void* OSDIB_Pixels(int* pitch) {
    *pitch = dib.width * (BITS_PER_PIXEL / 8);
    return dib.pixels;
}

void OSDIB_Size(int* width, int* height) {
    *width = dib.width;
    *height = dib.height;
}

bool OSDIB_Send(const OS_Rect* rects, int count) {
    if (dib.bitmap == nullptr || Window() == nullptr) {
        return false;
    }
    // The class keeps one device context per window: getting it costs nothing.
    HDC window_dc = GetDC(Window());
    bool sent = window_dc != nullptr;
    for (int i = 0; sent && i < count; ++i) {
        const OS_Rect& r = rects[i];
        sent = BitBlt(window_dc, r.x, r.y, r.w, r.h, dib.memory_dc, r.x, r.y, SRCCOPY) != 0;
    }
    GdiFlush();
    if (window_dc != nullptr) {
        ReleaseDC(Window(), window_dc);
    }
    // A wait of no time is where Wine puts a window's new pixels on the screen at once, as it
    // does whenever a program goes idle; on Windows it returns at once.
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, 0, 0);
    return sent;
}

bool OSDIB_SendAll() {
    const OS_Rect all{0, 0, dib.width, dib.height};
    return OSDIB_Send(&all, 1);
}

void OSDIB_Drop() {
    if (dib.memory_dc != nullptr) {
        if (dib.previous != nullptr) {
            SelectObject(dib.memory_dc, dib.previous);
        }
        DeleteDC(dib.memory_dc);
    }
    if (dib.bitmap != nullptr) {
        DeleteObject(dib.bitmap);
    }
    dib = DibData{};
}
