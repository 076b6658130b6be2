// The desktop options around the program: the command line, the scale modes and where each
// puts the frame, and the options in force. Nothing here talks to a display.
#pragma once

#include <cstdio>
#include <string>

#include "platform/desktop/picture.h"
#include "platform/desktop/scale.h"

// How the 640 x 480 frame fills the output; always nearest-neighbour.
enum class OPT_Scale {
    FIT,      // the largest size keeping the aspect ratio, centred, black bars
    INTEGER,  // the largest whole multiple that fits, centred (fit when none does)
    STRETCH,  // the whole output
};

// What the user asked for on the command line; the defaults are the program as it always was.
struct OPT_Options {
    bool window = false;  // a decorated, resizable window instead of full screen
    int window_width = 1280;
    int window_height = 960;
    int display = -1;  // 0-based display; -1: the one holding the pointer, else the first
    OPT_Scale scale = OPT_Scale::FIT;
    bool verbose = false;  // one start-up line on standard error
    // The picture of this run (UTF-8), empty for "image.raw" in the current directory, and how
    // it goes into 640 x 480.
    std::string picture;
    PIC_Fit picture_fit = PIC_Fit::FIT;
};

// The outcome of parsing: either run with options, or end at once with exit_code after
// printing out (to standard output) or error (one line, to standard error).
struct OPT_Parsed {
    bool run = true;
    int exit_code = 0;
    std::string out;
    std::string error;
    OPT_Options options;
    // For a run: one line (no newline) naming pictures given after the first, which are not
    // used; empty when there were none.
    std::string ignored;
};

// Exit code for a bad command line.
inline constexpr int OPT_USAGE_EXIT = 2;

// Exit code when --help or --version could not write their text (standard output full or
// closed), as command-line tools do.
inline constexpr int OPT_WRITE_FAILED_EXIT = 1;

// Parses main's arguments (argv[0] is skipped; -h is --help; an argument that is not an option,
// or any after "--", names the picture). Pure: prints nothing and touches no state.
OPT_Parsed OPT_Parse(int argc, const char* const* argv);

// For a parse that does not run: writes out to out and error to err (the backend passes
// standard output and error) and returns the exit code to end with, OPT_WRITE_FAILED_EXIT
// with one line on err when out could not take the text.
int OPT_SayAndExit(const OPT_Parsed& parsed, std::FILE* out, std::FILE* err);

// The line (no newline) for --display=display when there is no such display; listed names
// the displays there are, as the backend numbers them.
std::string OPT_NoSuchDisplay(int display, const std::string& listed);

// The options in force: set once by the backend's start-up from what OPT_Parse gave (which
// also sets the scale mode); defaults before it (unit tests).
void OPT_SetCurrent(const OPT_Options& options);
const OPT_Options& OPT_Current();

// The scale mode in force: the option's, then whatever the scale key made of it.
OPT_Scale OPT_ScaleMode();
void OPT_SetScaleMode(OPT_Scale scale);
// The mode after scale in the scale key's cycle: fit, integer, stretch, fit ...
OPT_Scale OPT_NextScale(OPT_Scale scale);
const char* OPT_ScaleName(OPT_Scale scale);

// "fit", "fill", "stretch": --picture-fit's names. The fit after fit in the fit key's cycle:
// fit, fill, stretch, fit ...
const char* OPT_FitName(PIC_Fit fit);
PIC_Fit OPT_NextFit(PIC_Fit fit);

// Where a frame_width x frame_height frame goes in an output of out_width x out_height pixels
// under scale. Pure; the rectangle lies inside the output, empty when either size is.
SCALE_Rect OPT_FrameRect(int out_width, int out_height, int frame_width, int frame_height,
                         OPT_Scale scale);

// OPT_FrameRect under the scale mode in force: where every present path puts the frame.
SCALE_Rect OPT_FrameArea(int out_width, int out_height, int frame_width, int frame_height);
