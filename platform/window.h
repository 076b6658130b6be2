// Window classes, windows, the message queue, the cursor and message boxes.
#pragma once

#include "platform/base_types.h"

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;

// Virtual-key codes the program reacts to; letters and digits are their upper-case ASCII codes.
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;

// WM_SYSCOMMAND requests, compared against the whole wParam.
inline constexpr WPARAM SC_SCREENSAVE = 0xF140;
inline constexpr WPARAM SC_MONITORPOWER = 0xF170;

// PeekMessageA options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// MessageBoxA flags and its answer.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr int IDOK = 1;

// Class styles, window styles, metrics and show commands.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWDEFAULT = 10;

// Resource names given as small integers, as LoadIconA and LoadCursorA take them.
inline LPCSTR PLAT_IntResource(WORD id) {
    return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
}
inline const LPCSTR IDI_APPLICATION = PLAT_IntResource(32512);
inline const LPCSTR IDC_ARROW = PLAT_IntResource(32512);

// The calling convention of a window procedure: the platform's own for 32-bit Windows, nothing
// here, where the layer calls procedures as plain functions.
#define CALLBACK

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// Filled by the caller and copied by RegisterClassA; the strings must outlive the class.
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// One queued message as GetMessageA and PeekMessageA hand it out.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};

// The program's entry, defined by the program and called by the layer's main(): the instance
// handle, no previous instance, the command line after the program name, and a show command.
// Its result is the process exit code.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// Registers a class under lpszClassName. Returns its atom, 0 when the record is incomplete
// (no procedure or name) or the name is already taken.
ATOM RegisterClassA(const WNDCLASSA* wc);

// Makes a window of a registered class and returns its handle, null for an unknown class or when
// the backend cannot make it. The window is hidden until ShowWindow. Only top-level windows.
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x,
                     int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, void* lpParam);

// Shows or hides the window; returns whether it was visible before.
BOOL ShowWindow(HWND hwnd, int nCmdShow);

// Has the window's contents brought up to date; TRUE for a live window.
BOOL UpdateWindow(HWND hwnd);

// Gives the window the keyboard; returns the window that had it (null if none or on failure).
HWND SetFocus(HWND hwnd);

// Destroys the window: it receives WM_DESTROY synchronously, then its handle is dead.
// FALSE for an unknown or already destroyed window.
BOOL DestroyWindow(HWND hwnd);

// Screen width (SM_CXSCREEN) or height (SM_CYSCREEN) in pixels as the backend's desktop has it;
// 0 for any other index.
int GetSystemMetrics(int nIndex);

// Default handling: WM_CLOSE destroys the window, WM_SETCURSOR shows the class cursor,
// WM_SYSCOMMAND SC_SCREENSAVE and SC_MONITORPOWER allow the screen saver and the monitor's
// power-down; everything else returns 0.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Calls the window's procedure at once and returns its result; 0 for an unknown window.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Appends a message to the queue. FALSE for an unknown window (a null window is allowed: the
// message then goes to nobody when dispatched).
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Asks for WM_QUIT with wParam nExitCode; it is handed out once the queue holds nothing else.
void PostQuitMessage(int nExitCode);

// Looks for a message without blocking. Returns TRUE and copies it when one waits (WM_QUIT
// included); with PM_REMOVE it is also taken off the queue. Filters must be null, 0, 0.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);

// Takes the next message off the queue, blocking until there is one. Returns 0 for WM_QUIT,
// -1 for bad arguments, otherwise nonzero. Filters must be null, 0, 0.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT wMsgFilterMin, UINT wMsgFilterMax);

// Key translation; the program needs no character messages, so this produces none and
// returns FALSE.
BOOL TranslateMessage(const MSG* msg);

// Hands a retrieved message to its window's procedure and returns the result; a message with
// no live window (WM_QUIT, say) goes nowhere and gives 0.
LRESULT DispatchMessageA(const MSG* msg);

// Blocks until the queue holds a message or a sent message (an activation, say) was handled;
// never spins. TRUE then.
BOOL WaitMessage();

// Sets the pointer shown over the program's windows; null hides it. Returns the previous one.
HCURSOR SetCursor(HCURSOR hCursor);

// Icon and cursor handles known to the layer; only the stock IDI_APPLICATION and IDC_ARROW
// exist, null for anything else. The handles need no release.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);

// Shows a modal box with the text and caption, owned by hWnd (may be null), and waits for it
// to be dismissed. Returns IDOK, or 0 when no box could be shown.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
