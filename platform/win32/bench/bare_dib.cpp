// bare_dib.exe: the floor the Windows measurements compare against. The effect rolls its band
// straight in a 640 x 480 DIB section, blitted 1:1 to the middle of a borderless window over
// the screen each frame, paced by a high-resolution waitable timer at the monitor's rate;
// ESC quits, nothing is drawn while another program is active. No scaling, no text, no
// options: only what showing the frame costs.
#include <windows.h>

#include <cstdint>

#include "effect/effect.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr std::int64_t NS_PER_S = 1'000'000'000;
// Named by value: older SDK headers lack it.
constexpr DWORD TIMER_HIGH_RESOLUTION = 0x00000002;

bool active = false;
bool quit = false;

LRESULT CALLBACK BareProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_ACTIVATEAPP:
            active = wparam != 0;
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_ESCAPE) {
                DestroyWindow(hwnd);
            }
            return 0;
        case WM_DESTROY:
            quit = true;
            PostQuitMessage(0);
            return 0;
        case WM_SETCURSOR:
            SetCursor(nullptr);
            return TRUE;
        case WM_ERASEBKGND: {
            RECT rect;
            GetClientRect(hwnd, &rect);
            FillRect(reinterpret_cast<HDC>(wparam), &rect,
                     static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            return 1;
        }
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

std::int64_t NowNs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency.QuadPart * NS_PER_S +
           now.QuadPart % frequency.QuadPart * NS_PER_S / frequency.QuadPart;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command*/, int show) {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = BareProc;
    wc.hInstance = instance;
    wc.lpszClassName = "bare_dib";
    RegisterClassA(&wc);
    const int screen_w = GetSystemMetrics(SM_CXSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYSCREEN);
    HWND hwnd = CreateWindowExA(0, "bare_dib", "bare_dib", WS_POPUP, 0, 0, screen_w, screen_h,
                                nullptr, nullptr, instance, nullptr);
    if (hwnd == nullptr) {
        return 1;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = WIDTH;
    info.bmiHeader.biHeight = -HEIGHT;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC window_dc = GetDC(hwnd);
    HDC memory_dc = CreateCompatibleDC(window_dc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || !FFX_Init(static_cast<std::uint8_t*>(bits))) {
        MessageBoxA(nullptr, "FFX_Init", "ERROR", MB_OK | MB_ICONWARNING);
        return 1;
    }
    SelectObject(memory_dc, bitmap);
    ShowWindow(hwnd, show);
    SetForegroundWindow(hwnd);

    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    int hz =
        EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1
            ? static_cast<int>(mode.dmDisplayFrequency)
            : 60;
    const std::int64_t period = NS_PER_S / hz;
    HANDLE timer =
        CreateWaitableTimerExW(nullptr, nullptr, TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    std::int64_t deadline = 0;
    const int x = (screen_w - WIDTH) / 2;
    const int y = (screen_h - HEIGHT) / 2;
    while (!quit) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
            continue;
        }
        if (!active) {
            WaitMessage();
            deadline = 0;
            continue;
        }
        FFX_Update(static_cast<std::uint8_t*>(bits), 0.0f);
        std::int64_t now = NowNs();
        if (deadline == 0 || now > deadline + period) {
            deadline = now;
        } else if (now < deadline && timer != nullptr) {
            LARGE_INTEGER due;
            due.QuadPart = -((deadline - now) / 100);
            SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
            WaitForSingleObject(timer, INFINITE);
        }
        deadline += period;
        BitBlt(window_dc, x, y, WIDTH, HEIGHT, memory_dc, 0, 0, SRCCOPY);
        GdiFlush();
        // Where Wine puts the window's new pixels on the screen at once.
        MsgWaitForMultipleObjectsEx(0, nullptr, 0, 0, 0);
    }
    FFX_Shutdown();
    return 0;
}
