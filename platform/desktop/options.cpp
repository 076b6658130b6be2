// The desktop options: parsing the command line, the options and scale mode in force, and
// where each scale mode puts the frame.
#include "platform/desktop/options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// Turns the command line into a plain result and holds the settings the rest of the desktop layer
// asks for. OPT_Parse builds an OPT_Parsed from argv alone; a result that does not run goes to
// OPT_SayAndExit, the options of one that does to OPT_SetCurrent. The scale mode then lives apart
// from those options, so that it can change while they keep what the user typed. The name tables
// serve parsing, naming and the fit cycle alike. OPT_FrameRect works from its arguments only, and
// OPT_FrameArea feeds it the mode in force.
constexpr int MAX_WINDOW_SIDE = 16384;
// The highest display number --display takes.
constexpr int MAX_DISPLAY = 63;

#ifdef _WIN32
// Shown in a box as often as in a console: short lines that read in a proportional font, no
// columns, and Windows' own folders.
constexpr const char* HELP =
    "Usage: bandroll.exe [OPTION]... [PICTURE]\n"
    "Rolls a band of PICTURE (a PNG, JPEG, GIF, BMP, TIFF or\n"
    "any other picture Windows opens), fitted into 640 x 480.\n"
    "Without one, the raw picture image.raw (640 x 480, RGB)\n"
    "from the folder it is started in. You can also drop a\n"
    "picture on bandroll.exe or on its window.\n"
    "\n"
    "--picture-fit=fit, fill or stretch: a picture of another\n"
    "shape whole on black (the default), covering the frame\n"
    "with the rest cropped, or stretched to it.\n"
    "--fullscreen: full screen (the default).\n"
    "--window or --window=WxH: a window, 1280x960 unless given.\n"
    "--display=N: the monitor, from 0 (the default: the one\n"
    "holding the pointer).\n"
    "--scale=fit, integer or stretch: as large as the picture's\n"
    "shape allows (the default), whole multiples only, or the\n"
    "whole screen.\n"
    "--verbose: a line on what was found at start-up.\n"
    "--version: the version. --help, -h or /?: this help.\n"
    "\n"
    "Keys: SPACE frame rate, ESC quit, F11 or Alt+Enter full\n"
    "screen or window, F10 next scale mode, F12 screenshot,\n"
    "F3 frame-timing graph, F9 the picture's next fit.\n"
    "\n"
    "F12 saves a PNG of the frame into your Pictures folder\n"
    "(usually C:\\Users\\NAME\\Pictures), made if missing. To save\n"
    "elsewhere, set BANDROLL_SCREENSHOT_DIR to a folder.\n"
    "A note on the screen says where the file went.\n";
#else
// OPT_Parse hands this text out whole. Option names, defaults and limits are written out by hand,
// so a change to SCALE_NAMES, FIT_NAMES or the defaults in OPT_Options needs the same change here
// and in the Windows text above.
constexpr const char* HELP =
    "Usage: bandroll [OPTION]... [PICTURE]\n"
    "Rolls a band of PICTURE upward, frame after frame: a PNG, JPEG, GIF, BMP, TIFF or\n"
    "WebP file (or any other the system decodes), fitted into 640 x 480. Without one,\n"
    "the raw picture image.raw (640 x 480, RGB, 921,600 bytes) from the current directory.\n"
    "\n"
    "  --picture-fit=fit|fill|stretch\n"
    "                            how a picture of another shape goes into 640 x 480: whole\n"
    "                            on black (default), covering it with the rest cropped, or\n"
    "                            stretched to it\n"
    "  --fullscreen              full screen (the default)\n"
    "  --window[=WxH]            a resizable window instead, 1280x960 unless given\n"
    "  --display=N               the monitor to use, from 0 (default: the one holding the\n"
    "                            pointer, else the first)\n"
    "  --scale=fit|integer|stretch\n"
    "                            how the picture fills the screen: as large as its shape\n"
    "                            allows (default), whole multiples only, or all of it\n"
    "  --verbose                 one line on standard error on what was found at start-up\n"
    "  --version                 print the version and exit\n"
    "  -h, --help                print this help and exit\n"
    "\n"
    "Keys: SPACE frame rate, ESC quit, F11 or Alt+Enter full screen or window,\n"
    "F10 next scale mode, F12 screenshot, F3 frame-timing graph, F9 the picture's\n"
    "next fit (fit, fill, stretch). Drop a picture on the window to start over on it.\n"
    "\n"
    "F12 saves a PNG of the frame into the pictures folder (XDG_PICTURES_DIR of\n"
    "~/.config/user-dirs.dirs, else ~/Pictures), made if missing; set\n"
    "BANDROLL_SCREENSHOT_DIR to save elsewhere. A note on screen says where.\n"
    "The graph shows the time between flips against the refresh period; a flip\n"
    "more than 1.5 periods after the one before missed its deadline and is red.\n";
#endif

// One --scale word and its mode. OPT_Parse searches by word and OPT_ScaleName by mode, so the
// order of the table carries no meaning.
struct ScaleName {
    OPT_Scale scale;
    const char* name;
};
constexpr ScaleName SCALE_NAMES[] = {
    {OPT_Scale::FIT, "fit"},
    {OPT_Scale::INTEGER, "integer"},
    {OPT_Scale::STRETCH, "stretch"},
};

// One --picture-fit word and its fit. Here the order of the table does matter, because OPT_NextFit
// steps through it by index.
struct FitName {
    PIC_Fit fit;
    const char* name;
};
// In the fit key's cycle.
constexpr FitName FIT_NAMES[] = {
    {PIC_Fit::FIT, "fit"},
    {PIC_Fit::FILL, "fill"},
    {PIC_Fit::STRETCH, "stretch"},
};

// The scale key's cycle, indexed by the mode in force.
constexpr OPT_Scale NEXT_SCALE[] = {OPT_Scale::INTEGER, OPT_Scale::STRETCH, OPT_Scale::FIT};

OPT_Options current_options;
// Starts as a copy of current_options.scale and may then differ from it: OPT_SetScaleMode changes
// this one alone.
OPT_Scale current_scale = OPT_Scale::FIT;

// A whole number from 'low' to 'high', digits only.
bool ParseNumber(std::string_view text, int low, int high, int* value) {
    // std::from_chars takes a leading minus for an int, so without this test "-0" would pass as
    // display 0.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    // Parsing stops at the first character that is no digit, so "12a" is caught by end falling
    // short of the text's end. A number too large for an int comes back as an error. One merely
    // out of range has already been stored in *value, so callers must not use it after false.
    return error == std::errc{} && end == text.data() + text.size() && *value >= low &&
           *value <= high;
}

bool ParseSize(std::string_view text, int* width, int* height) {
    // Splits at the first 'x', lower case only: "1280x960" gives 1280 and 960, while "1x2x3"
    // leaves "2x3" for the height, which ParseNumber refuses. The width may have been stored even
    // when the height fails.
    std::size_t x = text.find('x');
    return x != std::string_view::npos &&
           ParseNumber(text.substr(0, x), 1, MAX_WINDOW_SIDE, width) &&
           ParseNumber(text.substr(x + 1), 1, MAX_WINDOW_SIDE, height);
}

// Starts from a fresh OPT_Parsed, so options and unused pictures gathered before the error are
// dropped.
OPT_Parsed Fail(std::string error) {
    OPT_Parsed parsed;
    parsed.run = false;
    parsed.exit_code = OPT_USAGE_EXIT;
    parsed.error = "bandroll: " + std::move(error);
    return parsed;
}

// The first picture named is the run's; the others are named as not used.
void TakePicture(std::string_view arg, OPT_Parsed* parsed) {
    // An empty name can stand for "none yet" because OPT_Parse refuses empty arguments before they
    // get here.
    if (parsed->options.picture.empty()) {
        parsed->options.picture = std::string(arg);
        return;
    }
    // Each further name is put in with its opening quote, and the quote before it is closed by the
    // next name or, for the last, by OPT_Parse after its loop. Arguments a b c give: not used:
    // 'b', 'c'.
    parsed->ignored +=
        parsed->ignored.empty() ? "bandroll: one picture at a time; not used: '" : "', '";
    parsed->ignored += arg;
}

}  // namespace

OPT_Parsed OPT_Parse(int argc, const char* const* argv) {
    OPT_Parsed parsed;
    OPT_Options& options = parsed.options;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Only the first "--" is swallowed; a second one is taken as a picture's name, like
        // everything after the first.
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        // Must come before the look at arg.front() below, which needs at least one character.
        if (arg.empty()) {
            return Fail("an empty argument names no picture");
        }
#ifdef _WIN32
        // Windows' own way to ask a program for help, before a name is taken as a picture.
        if (!options_ended && arg == "/?") {
            arg = "--help";
        }
#endif
        // A lone "-" is not a picture: it goes on as an option and ends as an unknown one.
        if (options_ended || arg.front() != '-') {
            TakePicture(arg, &parsed);
            continue;
        }
        std::size_t equals = arg.find('=');
        // Without '=' the position is npos and substr gives the whole argument. "--window=800x600"
        // splits into "--window" and "800x600"; a later '=' stays in the value.
        std::string_view name = arg.substr(0, equals);
        bool has_value = equals != std::string_view::npos;
        std::string_view value = has_value ? arg.substr(equals + 1) : std::string_view{};
        if (name == "-h") {
            name = "--help";
        }
        bool flag = name == "--help" || name == "--version" || name == "--verbose" ||
                    name == "--fullscreen";
        // Tested before any flag acts, so "--help=x" is an error and prints no help.
        if (flag && has_value) {
            return Fail(std::string(name) + " takes no value");
        }
        // Ends the parse at once: arguments after it are not looked at, but a bad one before it
        // has already failed.
        if (name == "--help" || name == "--version") {
            parsed.run = false;
            parsed.exit_code = 0;
            parsed.out = name == "--help" ? HELP : "bandroll " BANDROLL_VERSION "\n";
            return parsed;
        } else if (name == "--verbose") {
            options.verbose = true;
        } else if (name == "--fullscreen") {
            options.window = false;
        } else if (name == "--window") {
            // The last of --window and --fullscreen wins. A size once given stays, so
            // "--window=800x600 --fullscreen --window" is a window of 800x600.
            options.window = true;
            // has_value tells a bare "--window", which is fine, from "--window=", whose empty size
            // is refused.
            if (has_value && !ParseSize(value, &options.window_width, &options.window_height)) {
                return Fail("--window: '" + std::string(value) +
                            "' is not WIDTHxHEIGHT with sides from 1 to " +
                            std::to_string(MAX_WINDOW_SIDE));
            }
        } else if (name == "--display") {
            // The value must follow '='. In "--display 1" the value is empty and refused here,
            // before the "1" could be taken as a picture.
            if (!ParseNumber(value, 0, MAX_DISPLAY, &options.display)) {
                return Fail("--display: '" + std::string(value) +
                            "' is not a display number from 0 to " + std::to_string(MAX_DISPLAY));
            }
        } else if (name == "--picture-fit") {
            bool known = false;
            for (const FitName& fit : FIT_NAMES) {
                if (value == fit.name) {
                    options.picture_fit = fit.fit;
                    known = true;
                }
            }
            // A missing value is empty, matches no name and ends here too.
            if (!known) {
                return Fail("--picture-fit: '" + std::string(value) +
                            "' is not fit, fill or stretch");
            }
        } else if (name == "--scale") {
            bool known = false;
            for (const ScaleName& scale : SCALE_NAMES) {
                if (value == scale.name) {
                    options.scale = scale.scale;
                    known = true;
                }
            }
            if (!known) {
                return Fail("--scale: '" + std::string(value) + "' is not fit, integer or stretch");
            }
        } else {
            return Fail("unknown option '" + std::string(arg) + "' (see bandroll --help)");
        }
    }
    // Closes the quote TakePicture left open after the last unused name.
    if (!parsed.ignored.empty()) {
        parsed.ignored += "'";
    }
    return parsed;
}

// Sets both together, so a mode set earlier through OPT_SetScaleMode is replaced.
void OPT_SetCurrent(const OPT_Options& options) {
    current_options = options;
    current_scale = options.scale;
}

// The reference is to the stored options themselves, so a later OPT_SetCurrent shows through it.
const OPT_Options& OPT_Current() {
    return current_options;
}

OPT_Scale OPT_ScaleMode() {
    return current_scale;
}

void OPT_SetScaleMode(OPT_Scale scale) {
    current_scale = scale;
}

const char* OPT_ScaleName(OPT_Scale scale) {
    for (const ScaleName& name : SCALE_NAMES) {
        if (name.scale == scale) {
            return name.name;
        }
    }
    return "fit";
}

SCALE_Rect OPT_FrameRect(int out_width, int out_height, int frame_width, int frame_height,
                         OPT_Scale scale) {
    if (out_width <= 0 || out_height <= 0 || frame_width <= 0 || frame_height <= 0) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    if (scale == OPT_Scale::STRETCH) {
        return SCALE_Rect{0, 0, out_width, out_height};
    }
    // The products below are made in 64 bits, since an output side times a frame side can exceed
    // an int.
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Whole division rounds down: 640x480 in 1920x1080 gives min(3, 2) = 2, so 1280x960 at (320,
    // 60). It is 0 when the output is smaller than the frame on either side, and INTEGER then
    // takes the fit branch.
    int factor = std::min(out_width / frame_width, out_height / frame_height);
    if (scale == OPT_Scale::INTEGER && factor >= 1) {
        width = std::int64_t{frame_width} * factor;
        height = std::int64_t{frame_height} * factor;
    } else {
        // Tries the full width first and falls back to the full height when that is too tall. In
        // 1920x1080 the width asks for 1440 rows, so the height becomes 1080 and the width 1440,
        // placed at x = 240.
        width = out_width;
        height = std::int64_t{out_width} * frame_height / frame_width;
        if (height > out_height) {
            height = out_height;
            width = std::int64_t{out_height} * frame_width / frame_height;
        }
    }
    // Halving rounds down, so an odd spare column or row goes to the right or the bottom.
    return SCALE_Rect{static_cast<int>((out_width - width) / 2),
                      static_cast<int>((out_height - height) / 2), static_cast<int>(width),
                      static_cast<int>(height)};
}

const char* OPT_FitName(PIC_Fit fit) {
    for (const FitName& name : FIT_NAMES) {
        if (name.fit == fit) {
            return name.name;
        }
    }
    return "fit";
}

PIC_Fit OPT_NextFit(PIC_Fit fit) {
    for (std::size_t i = 0; i < std::size(FIT_NAMES); ++i) {
        if (FIT_NAMES[i].fit == fit) {
            // The remainder wraps the last entry to the first: STRETCH at index 2 gives (2 + 1) %
            // 3 = 0, FIT.
            return FIT_NAMES[(i + 1) % std::size(FIT_NAMES)].fit;
        }
    }
    return PIC_Fit::FIT;
}

OPT_Scale OPT_NextScale(OPT_Scale scale) {
    // The enum's own number is the index, so NEXT_SCALE needs one entry per mode, in the order
    // OPT_Scale declares them.
    return NEXT_SCALE[static_cast<int>(scale)];
}

SCALE_Rect OPT_FrameArea(int out_width, int out_height, int frame_width, int frame_height) {
    return OPT_FrameRect(out_width, out_height, frame_width, frame_height, current_scale);
}

int OPT_SayAndExit(const OPT_Parsed& parsed, std::FILE* out, std::FILE* err) {
    int code = parsed.exit_code;
    if (!parsed.out.empty()) {
        // A full disk or a closed pipe shows only when the buffered text is written out.
        errno = 0;
        // The flush is tried only once fputs has taken the text; both must succeed.
        const bool written = std::fputs(parsed.out.c_str(), out) >= 0 && std::fflush(out) == 0;
        if (!written) {
            std::fprintf(err, "bandroll: cannot write to standard output (%s)\n",
                         errno != 0 ? std::strerror(errno) : "write failed");
            // Replaces the 0 of --help or --version, so a script sees that the text did not
            // arrive.
            code = OPT_WRITE_FAILED_EXIT;
        }
    }
    if (!parsed.error.empty()) {
        std::fprintf(err, "%s\n", parsed.error.c_str());
    }
    return code;
}

std::string OPT_NoSuchDisplay(int display, const std::string& listed) {
    return "bandroll: --display=" + std::to_string(display) +
           ": there is no such display; displays: " + listed;
}
