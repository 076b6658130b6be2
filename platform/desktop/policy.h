// The desktop's policy around the program, the same on every desktop backend: its own keys and
// their folding, the screenshot step, the --verbose line and the list of displays. What
// differs per platform is asked of the backend through the BACKEND_ hooks below.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// ---- Offered to the backends ---------------------------------------------------------------

// Called by the backend's event pump for every key press (vk the platform's virtual-key code,
// alt whether Alt was held, repeat whether it is an auto-repeat) before the program may see
// it. True means the key is a desktop key (F3, F9, F10, F11, Alt+Enter, F12) and the program must
// not get it; a held key acts once, its auto-repeats are swallowed. A setting (the scale, the
// graph) changes at once; what costs waits for POLICY_ApplyKeys.
bool POLICY_KeyDown(unsigned vk, bool alt, bool repeat);

// Called by the event pump once the events fetched together have been handled: does what
// their desktop keys asked, folded: at most one window-mode change (the last state wins), one
// screenshot, one new fit of the picture (PRUN_NextFit, every F9 a step) and one redraw. With
// quitting set (ESC, a close or a signal was among them) the mode change and the fit are
// dropped, so that the end comes within the frame.
void POLICY_ApplyKeys(bool quitting);

// Called by the backend right after a frame was shown: times it for the graph, and with
// --verbose says the one start-up line (BACKEND_Describe's facts) the first time.
void POLICY_Flipped();

// Called by the backend's start-up once the options are set: true, with the line to say (no
// newline), when --display names a display the platform does not have.
bool POLICY_NoSuchDisplay(std::string* line);

// ---- Supplied by each desktop backend ------------------------------------------------------

// F11 and Alt+Enter: switches the window between full screen and a window as the user asked
// for it. False when the platform refused (the backend has said so; the mode is unchanged).
bool BACKEND_ToggleMode();

// F10 changed the scale mode: the frame's place in the output is to be worked out again.
void BACKEND_LayoutChanged();

// Shows the frame last shown again, with the overlays as they are now.
void BACKEND_Redraw();

// The frame last shown (words 0x00RRGGBB, rows pitch bytes apart), owned by the backend and
// valid until the next present. False when none has been.
bool BACKEND_ShownFrame(const void** pixels, int* pitch, int* width, int* height);

// The folder for screenshots, made if missing; never the current directory, which for a
// launch from a menu or a shortcut is the installed picture's. False with *why (a line for
// the user).
bool BACKEND_ScreenshotFolder(std::string* folder, std::string* why);

// Writes the frame as a PNG into folder, named for when (SHOT_Name), never replacing a file
// and never leaving a broken one. *line gets the one line for the user: "Screenshot saved:
// PATH", or why nothing was. Called with a frame shown only.
bool BACKEND_SavePng(const std::string& folder, std::time_t when, const void* pixels, int pitch,
                     int width, int height, std::string* line);

// Says line (no newline) on standard error; dropped where the process has none.
void BACKEND_Say(const std::string& line);

// The monotonic clock the graph and the note run on, in nanoseconds.
std::int64_t BACKEND_NowNs();

// What the --verbose line tells, as the backend found it.
struct POLICY_Facts {
    std::string backend;  // how it runs: "video x11, renderer software", "native Windows"
    int display = -1;     // the display shown on, as --display counts them
    std::string display_name;
    int display_width = 0;  // its mode
    int display_height = 0;
    int refresh_hz = 0;  // 0 where the platform does not say
    bool full_screen = true;
    int out_width = 0;  // the output the frame is scaled into, in pixels
    int out_height = 0;
    int frame_width = 0;
    int frame_height = 0;
    std::string present;   // how frames reach the screen where the backend says it, else empty
    std::string paced_by;  // "vsync", "the pacer at 60 Hz"
    bool clamped = false;  // the --window size was more than the display shows, and was cut
};
// Called after the first frame shown when --verbose asked for the line, and after each F10 for
// the scale its note names (the output's and the frame's sizes).
void BACKEND_Describe(POLICY_Facts* facts);

// The --verbose line (no newline) POLICY_Flipped says for facts, under the options and scale
// mode in force. Pure.
std::string POLICY_StartLine(const POLICY_Facts& facts);

// F10's note (UTF-8) for the output and frame of facts under the scale mode in force: the mode
// and the frame's scale, "scale: integer, ×2", "scale: stretch, ×3 by ×2.25", and for integer
// where no whole multiple fits what is done instead, "scale: integer, smaller than ×1, fitted
// at ×0.50". Pure.
std::string POLICY_ScaleNote(const POLICY_Facts& facts);

// The displays as --display counts them: how many (-1 when that cannot be known yet, as
// without video, whose absence the program's own start-up reports), and the size of each.
int BACKEND_DisplayCount();
void BACKEND_DisplaySize(int index, int* width, int* height);
