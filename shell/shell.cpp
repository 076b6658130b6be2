// The application shell: start-up in order, the full-screen window and its procedure, and the
// one message and frame loop.
#include "shell/shell.h"

#include <cstdlib>

#include "display/display.h"
#include "effect/effect.h"
#include "platform/clocks.h"
#include "platform/window.h"

namespace {

constexpr LPCSTR WIN_CLASS_NAME = "cname";
constexpr UINT WIN_BOX_FLAGS = MB_OK | MB_ICONWARNING;
constexpr int WIN_STARTUP_FAILED = 1;

HWND window = nullptr;
// Set from WM_ACTIVATEAPP and read by the loop in WinMain: zero makes the loop sleep instead of
// drawing.
int AppActive = 0;
DWORD loop_start_time = 0;

int WIN_StartupFailed(LPCSTR step) {
    MessageBoxA(nullptr, step, "ERROR", WIN_BOX_FLAGS);
    return WIN_STARTUP_FAILED;
}

void WIN_RenderFrame() {
    // Unsigned subtraction stays right when the 32-bit millisecond count wraps: a start of
    // 0xFFFFFF00 and a reading of 0x00000100 give 512 ms.
    DWORD elapsed_ms = timeGetTime() - loop_start_time;
    // Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5 s, where an integer division
    // would give 1.
    float seconds = static_cast<float>(elapsed_ms / 1000.0);
    FFX_Update(Framebuffer, seconds);
    DDRAW_Present();
    DDRAW_Flip();
}

}  // namespace

int WIN_Init(HINSTANCE hInstance, int nCmdShow) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WIN_WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // With no class brush, the default procedure erases nothing, so no background colour is
    // painted between frames.
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = WIN_CLASS_NAME;
    if ((RegisterClassA(&wc) & 0xFFFF) == 0) {
        return 0;
    }
    // The screen's size is read before the display mode changes it.
    window = CreateWindowExA(0, WIN_CLASS_NAME, WIN_CLASS_NAME, WS_POPUP, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                             nullptr, hInstance, nullptr);
    if (window == nullptr) {
        return 0;
    }
    ShowWindow(window, nCmdShow);
    UpdateWindow(window);
    SetFocus(window);
    return 1;
}

LRESULT CALLBACK WIN_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        case WM_ACTIVATEAPP:
            AppActive = static_cast<int>(wParam);
            break;
        case WM_SETCURSOR:
            // Returning here keeps the message from DefWindowProcA, which would put the class's
            // arrow back.
            SetCursor(nullptr);
            return 1;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                // The default procedure answers WM_CLOSE by destroying the window; WM_DESTROY then
                // posts the quit message that ends the loop.
                PostMessageA(hwnd, WM_CLOSE, 0, 0);
            } else if (wParam == VK_SPACE) {
                DDRAW_ToggleFpsDisplay();
            }
            break;
        case WM_SYSCOMMAND:
            if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) {
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int WinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPSTR /*lpCmdLine*/, int nCmdShow) {
    // A process starts inactive; tests run WinMain more than once in one process.
    AppActive = 0;
    if (!WIN_Init(hInstance, nCmdShow)) {
        return WIN_StartupFailed("WIN_Init");
    }
    // One per process: a page that runs WinMain again on each restart keeps the first.
    if (Framebuffer == nullptr) {
        // The product is in bits, and the shift turns it into bytes: 640 * 480 * 32 = 9,830,400
        // bits, or 1,228,800 bytes.
        Framebuffer = static_cast<std::uint8_t*>(
            std::malloc((DisplayConfig.width * DisplayConfig.height * DisplayConfig.bpp) >> 3));
    }
    if (Framebuffer == nullptr) {
        return WIN_STARTUP_FAILED;
    }
    if (!DDRAW_Init(DisplayConfig.width, DisplayConfig.height, DisplayConfig.bpp, window)) {
        return WIN_StartupFailed("DDRAW_Init");
    }
    if (!FFX_Init(Framebuffer)) {
        return WIN_StartupFailed("FFX_Init");
    }
    // Taken after all start-up steps, so the effect's time begins near zero however long they
    // took.
    loop_start_time = timeGetTime();

    MSG msg{};
    int quit = 0;
    while (!quit) {
        // The peek leaves the message queued for GetMessageA to remove. Each pass handles one
        // message, and a frame is drawn only when none waits, so input goes before rendering.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageA(&msg, nullptr, 0, 0) == 0) {
                quit = 1;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (AppActive) {
            WIN_RenderFrame();
        } else {
            // Blocks until a message arrives, so an inactive program does not spin; the
            // WM_ACTIVATEAPP that resumes drawing also wakes it.
            WaitMessage();
        }
    }
    FFX_Shutdown();
    // msg still holds WM_QUIT here, whose wParam is the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}
