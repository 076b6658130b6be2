// The desktop services the SDL2 backend adds around the program: command-line options, the
// scale modes, keys it handles itself, screenshots and the frame-timing graph. The program's
// own code never sees any of them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <ctime>
#include <string>

// How the 640 x 480 frame fills the output; always nearest-neighbour.
enum class DESK_Scale {
    FIT,      // the largest size keeping the aspect ratio, centred, black bars
    INTEGER,  // the largest whole multiple that fits, centred (fit when none does)
    STRETCH,  // the whole output
};

// What the user asked for on the command line; the defaults are the program as it always was.
struct DESK_Options {
    bool window = false;  // a decorated, resizable window instead of full screen
    int window_width = 1280;
    int window_height = 960;
    int display = -1;  // 0-based SDL display; -1: the one holding the pointer, else the first
    DESK_Scale scale = DESK_Scale::FIT;
    bool verbose = false;  // one start-up line on standard error
};

// The outcome of parsing: either run with options, or end at once with exit_code after
// printing out (to standard output) or error (one line, to standard error).
struct DESK_Parsed {
    bool run = true;
    int exit_code = 0;
    std::string out;
    std::string error;
    DESK_Options options;
};

// Exit code for a bad command line.
inline constexpr int DESK_USAGE_EXIT = 2;

// Parses main's arguments (argv[0] is skipped). Pure: prints nothing and touches no state.
DESK_Parsed DESK_ParseOptions(int argc, const char* const* argv);

// The options in force, set by BACKEND_Start; defaults before it (tests on the dummy driver).
const DESK_Options& DESK_CurrentOptions();

// The scale mode in force: the option's, then whatever F10 made of it.
DESK_Scale DESK_ScaleMode();
void DESK_SetScaleMode(DESK_Scale scale);
const char* DESK_ScaleName(DESK_Scale scale);

// Where a frame_width x frame_height frame goes in an output of out_width x out_height pixels
// under scale. Pure; the rectangle lies inside the output.
SDL_Rect DESK_FrameRect(int out_width, int out_height, int frame_width, int frame_height,
                        DESK_Scale scale);

// The display a new window goes to: the option's, else the one holding the pointer, else 0.
// Called by the video half once SDL's video runs.
int DESK_TargetDisplay();

// Whether the main window is to be full screen: the option's choice, then F11's. The display
// half makes the window full screen for the program's exclusive mode only while this holds.
bool DESK_FullScreen();

// Where the video half creates the program's window (width x height as the program asks) and
// with which flags: borderless over the target display for full screen, else the --window
// size centred on it, decorated and resizable; always hidden until shown and in the
// display's real pixels (HiDPI).
void DESK_WindowPlacement(int width, int height, SDL_Rect* rect, Uint32* flags);

// Whether the start-up line is still to be said: with --verbose, until DESK_SayStart ran.
// The display half asks this before gathering what the line says.
bool DESK_StartLineDue();

// Called by the display half once its first frame is shown: with --verbose, writes the one
// start-up line (video driver, renderer, display and mode, window size in pixels, scale mode
// and factor, how flips are paced) to standard error; otherwise nothing.
void DESK_SayStart(const char* renderer, bool vsync, int refresh_hz, int out_width, int out_height,
                   SDL_Rect frame, int frame_width, int frame_height);

// Called by the video half for every key press before the program may see it. True means the
// backend handled the key itself (F3, F10, F11, Alt+Enter, F12) and the program must not get it.
bool DESK_HandleKey(const SDL_KeyboardEvent& key);

// ---- Screenshots -------------------------------------------------------------------------

// Writes a width x height frame (words 0x00RRGGBB, rows pitch bytes apart) as a PNG in dir,
// named bandroll-YYYYmmdd-HHMMSS.png from when in local time, then -2, -3 ... within the same
// second; an existing file is never replaced. *line gets the one line for the user: the path
// saved, or why nothing was. Called for F12 with the frame last shown; pixels may be null
// when none has been.
bool DESK_SaveScreenshot(const char* dir, std::time_t when, const void* pixels, int pitch,
                         int width, int height, std::string* line);

// ---- Frame-timing graph ------------------------------------------------------------------

// Shows or hides the graph (F3). Hiding forgets what it recorded: shown again it starts afresh.
void DESK_GraphToggle();
bool DESK_GraphShown();

// Called by the display half right after every frame it shows, with CLOCK_MONOTONIC in
// nanoseconds; records the interval since the last one only while the graph is shown.
void DESK_GraphFlipped(std::int64_t now_ns);

// Where the graph goes over a frame shown at frame (output pixels): near its bottom-left
// corner, at its own size (248 x 92) on frames under 1920 rows, twice that from there, and so
// on, so that it stays a small share of the frame. Empty (w == 0) when the frame is too small
// to hold it.
SDL_Rect DESK_GraphRect(SDL_Rect frame);

// Draws the graph over pixels (32-bit 0xAARRGGBB words, rows pitch bytes apart) into rect, a
// rectangle DESK_GraphRect gave or one of its size elsewhere; nothing outside rect changes.
// The last 120 flip intervals are bars against period_ns, the refresh period (its line is
// drawn), sweeping left to right past a gap; those over 1.5 periods, a missed deadline, are
// red and ticked at the top. The text gives their median and 99th percentile, renewed every
// 30 flips. With whole false the pixels are taken to hold the graph as last drawn except
// where the count rectangles in overwritten (output pixels) covered them, and only what
// changed is drawn; whole draws all of it. Returns the part of the output written (empty
// when nothing was), for the caller to send. Called by the display half after it put the
// frame in the output and before it shows the output.
SDL_Rect DESK_GraphDraw(void* pixels, int pitch, SDL_Rect rect, std::int64_t period_ns, bool whole,
                        const SDL_Rect* overwritten, int count);

// The renderer path's DESK_GraphDraw: with the graph shown, draws it over a frame at frame
// (renderer output pixels) through a texture of its own, made on first use. False when the
// renderer failed. Called by the display half after it copied the frame, before presenting.
bool DESK_GraphRender(SDL_Renderer* renderer, SDL_Rect frame, std::int64_t period_ns);

// Drops the graph's texture; called by the display half before it destroys its renderer.
void DESK_GraphForget();

// The recorded intervals summed up, as the text shows them: for tests and --verbose.
struct DESK_GraphStats {
    int count;         // intervals recorded, at most 120
    double median_ms;  // 0 when there are none
    double p99_ms;     // nearest rank
    int missed;        // intervals over 1.5 periods
};
DESK_GraphStats DESK_GraphSummary(std::int64_t period_ns);
