// Control of the scripted backend: what the tests script into a run and read back from it.
//
// The scripted backend has no threads, no screen and no real clock. A test calls FAKE_Reset,
// scripts messages, faults and clocks, runs the code under test (a whole WinMain, say) and then
// reads back the frames, boxes and text it produced. Only tests and benchmarks call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/base_types.h"
#include "platform/window.h"

// Puts the backend and the layer's shared state back to their defaults: no windows, empty
// queue, no scripted events or faults, clocks at 0 with step 0, pitch 2,560, screen 640 x 480,
// 4 frames kept, flip limit 100,000.
void FAKE_Reset();

// ---- Scripted events ---------------------------------------------------------------------

// When a scripted event is delivered. Events are delivered by the layer's event pump (inside
// PeekMessageA, GetMessageA and WaitMessage), in the order they were scripted, aimed at the
// main window (PLAT_MainWindow) as it is at delivery.
struct FAKE_When {
    enum Kind { NOW, AFTER_FLIP, ON_WAIT } kind;
    unsigned n;
};
// At the next pump.
inline FAKE_When FAKE_Now() {
    return {FAKE_When::NOW, 0};
}
// At the first pump once n frames have been shown by Flip.
inline FAKE_When FAKE_AfterFlip(unsigned n) {
    return {FAKE_When::AFTER_FLIP, n};
}
// When the program blocks (GetMessageA or WaitMessage with an empty queue) and nothing else is
// due: the ON_WAIT events are used up one per block, in order.
inline FAKE_When FAKE_OnWait() {
    return {FAKE_When::ON_WAIT, 0};
}

// Queues msg for the main window (posted: it waits in the queue) or calls its procedure at
// delivery (sent).
void FAKE_PostAt(FAKE_When when, UINT msg, WPARAM wParam, LPARAM lParam);
void FAKE_SendAt(FAKE_When when, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs the layer's activation sequence (PLAT_Activate) for the main window at delivery, as the
// real backend does when focus is gained (active) or lost.
void FAKE_ActivateAt(FAKE_When when, bool active);

// Marks the flip chain lost at delivery (PLAT_LoseSurfaces).
void FAKE_LoseSurfacesAt(FAKE_When when);

// When the program blocks and nothing at all is due, the run is starved: the backend posts
// WM_QUIT with this code so that the run ends. Once the flip limit is reached it posts WM_QUIT
// with FAKE_RUNAWAY_EXIT.
inline constexpr int FAKE_STARVED_EXIT = 97;
inline constexpr int FAKE_RUNAWAY_EXIT = 98;
void FAKE_SetFlipLimit(unsigned flips);

// ---- Faults ------------------------------------------------------------------------------

// Makes the named call ("DirectDrawCreateEx", "SetCooperativeLevel", "SetDisplayMode",
// "CreateSurface", "GetAttachedSurface", "Lock", "Unlock", "Flip", "GetDC", "ReleaseDC",
// "Restore", "RegisterClassA", "CreateWindowExA", "TextOutA", ...) fail with result from its
// nth call (counted from 1 since the reset) on, for `times` calls; times 0 means for ever.
// Several faults on one call add up. A failed GetMessageA answers -1 and leaves the queue as
// it was.
void FAKE_FailCall(const char* call, HRESULT result, unsigned nth = 1, unsigned times = 1);

// How often the named call was made since the reset, failed calls included.
unsigned FAKE_CallCount(const char* call);

// ---- Settings ----------------------------------------------------------------------------

// Pitch of surfaces made from now on (any value, 0 and less than a row included).
void FAKE_SetPitch(LONG pitch);

// Whether the backend supplies the flip chain's memory from now on (BACKEND_ChainMemory), as a
// display that reads the buffers itself does: fresh blocks at each call, the ones given before
// freed then. Off after a reset: the shared code allocates.
void FAKE_SupplyChainMemory(bool supply);

// The block the backend supplied last for the primary (0) or the back buffer (1) as the chain
// was made or rebuilt; null when it supplied none.
const BYTE* FAKE_ChainMemory(int which);

// The desktop size GetSystemMetrics reports.
void FAKE_SetScreenSize(int width, int height);

// Each read of a clock returns its value and then advances it by step (wrapping at 2^32).
void FAKE_SetTickCount(DWORD value, DWORD step);
void FAKE_SetTimeGetTime(DWORD value, DWORD step);

// How many of the latest shown frames are kept for FAKE_Frame (0 keeps none: fastest).
void FAKE_KeepFrames(std::size_t count);

// New surface memory is filled with this byte, so tests can see what was never written.
inline constexpr BYTE FAKE_FILL_BYTE = PLAT_FILL_BYTE;

// ---- Glyphs ------------------------------------------------------------------------------

// The scripted backend draws text without any font, so that text tests run on any machine:
// each character takes a cell FAKE_GLYPH_WIDTH x FAKE_GLYPH_HEIGHT, left to right.
inline constexpr int FAKE_GLYPH_WIDTH = 8;
inline constexpr int FAKE_GLYPH_HEIGHT = 16;

// Whether the glyph of ch covers the pixel at (col, row) of its cell. Space and characters
// outside printable ASCII cover nothing; the others cover the outline of the box from (1, 3)
// to (6, 12) and, inside it, a diagonal pattern that differs between neighbouring codes.
bool FAKE_GlyphCovers(char ch, int col, int row);

// ---- Read back ---------------------------------------------------------------------------

// Frames shown by successful Flips since the reset.
std::size_t FAKE_FrameCount();

// Shown frame number index (0 = first); its rows packed, width x height pixels without the
// pitch's padding. Empty when that frame was not kept.
std::vector<std::uint32_t> FAKE_Frame(std::size_t index);

struct FAKE_Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
// Every MessageBoxA shown since the reset, oldest first.
const std::vector<FAKE_Box>& FAKE_Boxes();

struct FAKE_Text {
    std::string text;
    int x;
    int y;
    DWORD color;
    int bk_mode;
    std::size_t frame;  // frames shown before it was drawn
};
// Every TextOutA since the reset, oldest first.
const std::vector<FAKE_Text>& FAKE_Texts();

// Every window made since the reset, oldest first: CreateWindowExA's arguments and its state
// now (destroyed ones with alive false). The strings stay valid until the next reset.
std::vector<PLAT_WindowRecord> FAKE_Windows();

// Copies what RegisterClassA was given for the class called name into *record (its strings
// valid until the next registration or reset); false when no class has that name.
bool FAKE_Class(const char* name, WNDCLASSA* record);

// Every cooperative level the layer accepted and handed to the backend, oldest first.
struct FAKE_Cooperation {
    HWND hwnd;
    DWORD flags;
};
const std::vector<FAKE_Cooperation>& FAKE_CooperativeLevels();

// How often the program blocked waiting for a message.
unsigned FAKE_WaitCount();

// Pointer visible, screen saver and monitor power-down allowed, locks outstanding.
bool FAKE_CursorVisible();
bool FAKE_ScreenSaverAllowed();
bool FAKE_MonitorPowerAllowed();
int FAKE_LockBalance();
