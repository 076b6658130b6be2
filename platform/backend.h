// What a backend supplies to the layer's shared code, and what the shared code offers back.
//
// The shared code in platform/common/ implements the window, message, surface and text calls
// once. Each backend (platform/sdl/, platform/win32/backend/, platform/web/, platform/fake/) is
// a library that defines every BACKEND_ function below plus the calls its own services need:
// GetTickCount, timeGetTime and MessageBoxA. Exactly one backend is linked into an executable.
// The desktop backends also answer the desktop policy's hooks (platform/desktop/policy.h).
#pragma once

#include <cstddef>

#include "platform/base_types.h"

// ---- Supplied by the backend -------------------------------------------------------------

// Called by the process entry once, before WinMain, with main's arguments. True lets the
// program run; false ends the process at once with *exit_code (the backend has already said
// why, or printed what was asked for). The program itself never sees the arguments' meaning.
bool BACKEND_Start(int argc, char** argv, int* exit_code);

// Called by the process entry each time WinMain has returned exit_code. True runs WinMain
// again on a fresh layer (the backend has reset the shared state first): the web page
// restarts the program when the user asks. A desktop backend answers false, and the process
// ends with exit_code.
bool BACKEND_RunAgain(int exit_code);

// Called by the process entry once, after the last WinMain returned exit_code; answers the
// process's exit code. The Linux backend answers 1 for a run that a quit signal ended before
// its first frame was shown (a start-up that did not complete), having said so in one line;
// every other backend answers exit_code.
int BACKEND_ExitCode(int exit_code);

// Fault injection: the shared code calls this at the entry of every named platform call
// ("Lock", "Flip", "CreateWindowExA", ...). True means the call must fail now with *result
// (an HRESULT for surface calls; the call's plain failure value otherwise). The real backend
// always answers false.
bool BACKEND_Fails(const char* call, HRESULT* result);

// Moves platform events into the message queue (PostMessageA) or to window procedures
// (SendMessageA). With wait false it returns at once; with wait true it sleeps, never
// spinning, until it has delivered at least one event, posted or sent. GetMessageA calls it
// again while the queue is still empty; WaitMessage returns after it, so that a sent
// activation alone wakes the program's loop.
void BACKEND_PumpEvents(bool wait);

// The desktop's size in pixels, for GetSystemMetrics.
void BACKEND_ScreenSize(int* width, int* height);

// Window life: made with the program's title (false refuses it and CreateWindowExA returns
// null), shown or hidden, given the keyboard, destroyed.
bool BACKEND_WindowCreated(HWND hwnd, LPCSTR title, int width, int height);
void BACKEND_WindowShown(HWND hwnd, bool visible);
void BACKEND_WindowFocused(HWND hwnd);
void BACKEND_WindowDestroyed(HWND hwnd);

// The pointer is shown or hidden over the program's windows.
void BACKEND_ShowCursor(bool visible);

// The screen saver and the monitor's power-down may (true) or may not happen.
void BACKEND_AllowScreenSaver(bool allowed);
void BACKEND_AllowMonitorPower(bool allowed);

// The device: made for the default display; the cooperative level (a live window); the mode.
HRESULT BACKEND_CreateDevice();
HRESULT BACKEND_SetCooperativeLevel(HWND hwnd, DWORD flags);
HRESULT BACKEND_SetDisplayMode(DWORD width, DWORD height, DWORD bpp);

// Bytes between rows for a surface whose rows hold row_bytes. The shared code allocates
// max(pitch, row_bytes) bytes per row so that even a nonsense pitch stays in bounds.
LONG BACKEND_SurfacePitch(DWORD row_bytes);

// Memory for the flip chain's two buffers, each rows rows of stride bytes, so that a backend can
// hand out memory its display reads itself (shared with a display server): true fills
// buffers[0] (the primary's) and buffers[1]. False lets the shared code allocate them itself.
// Called by the shared code when the chain is made and again when it is rebuilt after a loss,
// never while a buffer is locked. The memory stays the backend's and valid until the next call
// or PLAT_ResetShared; from the next call on the shared code no longer touches what an earlier
// call gave. Flip trades the two pointers as it trades the buffers.
bool BACKEND_ChainMemory(std::size_t stride, DWORD rows, BYTE* buffers[2]);

// Shows the surface that Flip is making visible. DD_OK, DDERR_WASSTILLDRAWING (the shared code
// then swaps nothing) or DDERR_SURFACELOST. The real backend paces here. A backend may leave the
// shown buffer converted in place to its display's byte order (the web backend does): the shared
// code reads it again only to repeat it after a loss, and BACKEND_Restore puts it back first.
HRESULT BACKEND_Present(const void* pixels, LONG pitch, DWORD width, DWORD height);

// Rebuilds what the backend needs after its surfaces were lost.
HRESULT BACKEND_Restore();

// The glyphs of a line of text in the backend's default font (about 16 pixels high), drawn
// by TextOutA: one byte per pixel, 0 where the background shows, anything else where a glyph
// covers it; the top-left byte is the text's top-left corner. Called by TextOutA, and by the
// desktop's overlays, with the first length bytes of text (not terminated, UTF-8: the
// program's own text is ASCII, an overlay's may name files; length 0 gives an empty bitmap).
// The bitmap is the backend's and stays valid until the next call. False when the backend has
// no font; TextOutA then fails.
struct BACKEND_Glyphs {
    const BYTE* pixels;
    int width;
    int height;
    int pitch;  // bytes between rows
};
bool BACKEND_RenderText(const char* text, int length, BACKEND_Glyphs* glyphs);

// Observation hook: TextOutA drew this text (after clipping, even if nothing showed).
void BACKEND_TextDrawn(LPCSTR text, int x, int y, DWORD color, int bk_mode);

// ---- Offered by the shared code ----------------------------------------------------------

// New surface memory starts as this byte, so that what was never written shows up (the fake
// backend's tests look for it).
inline constexpr BYTE PLAT_FILL_BYTE = 0xCD;

// Marks the flip chain lost: Lock, GetDC and Flip answer DDERR_SURFACELOST until the primary's
// Restore succeeds. Called by a backend when its display resources went away.
void PLAT_LoseSurfaces();

// Runs the activation sequence for the window: sends WM_ACTIVATEAPP (1 or 0); on activation it
// then disallows the screen saver and monitor power-down and sends WM_SYSCOMMAND
// SC_SCREENSAVE, then SC_MONITORPOWER, so that a procedure that hands them to DefWindowProcA
// allows them again; on deactivation it allows both.
void PLAT_Activate(HWND hwnd, bool active);

// The most recently created window that is still alive, or null. Backends aim their events at it.
HWND PLAT_MainWindow();

// What RegisterClassA was given for the class of that name, its strings pointing at the
// layer's own copies (valid until the next RegisterClassA or reset). False when no class has
// that name. For checks and tests.
struct WNDCLASSA;
bool PLAT_ClassRecord(LPCSTR name, WNDCLASSA* record);

// A window as CreateWindowExA made it and as it stands now; strings are the layer's, valid
// until the next reset. Dead windows keep their record.
struct PLAT_WindowRecord {
    HWND hwnd;
    DWORD ex_style;
    const char* class_name;
    const char* title;
    DWORD style;
    int x;
    int y;
    int width;
    int height;
    HMENU menu;
    HINSTANCE instance;
    void* param;
    int show_command;  // of the last ShowWindow, -1 before any
    bool visible;
    bool focused;
    bool alive;
};
// Fills *record for any window made since the last reset; false for an unknown handle. For
// checks and tests.
bool PLAT_WindowRecordOf(HWND hwnd, PLAT_WindowRecord* record);

// Locks (and DCs) outstanding on the flip chain's surfaces, for checks and tests.
int PLAT_LockBalance();

// Whether SetCursor last left a visible pointer; whether the screen saver and monitor
// power-down are currently allowed.
bool PLAT_CursorVisible();
bool PLAT_ScreenSaverAllowed();
bool PLAT_MonitorPowerAllowed();

// Puts every piece of shared state back as at process start: windows, classes, queue, device,
// surfaces, flags. For the fake backend's reset between tests and the web backend's restart.
void PLAT_ResetShared();
