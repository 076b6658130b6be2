// The desktop services the SDL2 backend adds around the program: command-line options, the
// scale modes, keys it handles itself, screenshots and the frame-timing graph. The program's
// own code never sees any of them.
#pragma once

#include <SDL.h>

#include <cstdint>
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
const char* DESK_ScaleName(DESK_Scale scale);

// Where a frame_width x frame_height frame goes in an output of out_width x out_height pixels
// under scale. Pure; the rectangle lies inside the output.
SDL_Rect DESK_FrameRect(int out_width, int out_height, int frame_width, int frame_height,
                        DESK_Scale scale);

// The display a new window goes to: the option's, else the one holding the pointer, else 0.
// Called by the video half once SDL's video runs.
int DESK_TargetDisplay();

// Called by the video half for every key press before the program may see it. True means the
// backend handled the key itself (F3, F10, F11, Alt+Enter, F12) and the program must not get it.
bool DESK_HandleKey(const SDL_KeyboardEvent& key);
