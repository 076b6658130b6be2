// The SDL2 backend's command line: parsing, the start-up hook, the scale modes' geometry and
// the choice of display.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_desktop.h"

namespace {

// Turns the arguments into options, keeps them for the run and answers from them. BACKEND_Start
// parses, then either prints and hands back an exit code or stores the options and the scale mode.
// The accessors and the choice of display read that stored state, which holds the defaults until
// then. Parsing and the frame geometry work from their arguments alone and touch none of it.
constexpr int MAX_WINDOW_SIDE = 16384;
constexpr int MAX_DISPLAY = 63;

// Written out by hand: a new option, scale name or default has to be changed here as well.
constexpr const char* HELP =
    "Usage: bandroll [OPTION]...\n"
    "Rolls a band of the picture image.raw (640 x 480, RGB) from the current directory.\n"
    "\n"
    "  --fullscreen              full screen (the default)\n"
    "  --window[=WxH]            a resizable window instead, 1280x960 unless given\n"
    "  --display=N               the monitor to use, from 0 (default: the one holding the\n"
    "                            pointer, else the first)\n"
    "  --scale=fit|integer|stretch\n"
    "                            how the picture fills the screen: as large as its shape\n"
    "                            allows (default), whole multiples only, or all of it\n"
    "  --verbose                 one line on standard error on what was found at start-up\n"
    "  --version                 print the version and exit\n"
    "  --help                    print this help and exit\n"
    "\n"
    "Keys: SPACE frame rate, ESC quit, F11 or Alt+Enter full screen or window,\n"
    "F10 next scale mode, F12 screenshot into the current directory, F3 frame-timing graph.\n";

struct ScaleName {
    DESK_Scale scale;
    const char* name;
};
// Read both ways, by --scale to find a mode and by DESK_ScaleName to name one. The --scale error
// message lists the names separately.
constexpr ScaleName SCALE_NAMES[] = {
    {DESK_Scale::FIT, "fit"},
    {DESK_Scale::INTEGER, "integer"},
    {DESK_Scale::STRETCH, "stretch"},
};

DESK_Options current_options;
// Starts as the --scale choice and then changes on its own; current_options.scale keeps what the
// command line said.
DESK_Scale current_scale = DESK_Scale::FIT;

// A whole number from 'low' to 'high', digits only.
bool ParseNumber(std::string_view text, int low, int high, int* value) {
    // from_chars would take a minus sign, so the first character must be a digit.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    // Overflow sets error, and trailing characters leave end short of the text's end: "12a" stops
    // at the 'a' and is refused.
    return error == std::errc{} && end == text.data() + text.size() && *value >= low &&
           *value <= high;
}

// Splits at the first 'x': "1280x960" gives 1280 and 960, while "10x20x30" fails because "20x30"
// is not a number. A failure may leave *width already written.
bool ParseSize(std::string_view text, int* width, int* height) {
    std::size_t x = text.find('x');
    return x != std::string_view::npos &&
           ParseNumber(text.substr(0, x), 1, MAX_WINDOW_SIDE, width) &&
           ParseNumber(text.substr(x + 1), 1, MAX_WINDOW_SIDE, height);
}

// Starts from a fresh DESK_Parsed, so options read before the bad one are dropped.
DESK_Parsed Fail(std::string error) {
    DESK_Parsed parsed;
    parsed.run = false;
    parsed.exit_code = DESK_USAGE_EXIT;
    parsed.error = "bandroll: " + std::move(error);
    return parsed;
}

// The display holding the pointer, or -1.
int PointerDisplay() {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_Point pointer{x, y};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        // A rectangle's right and bottom edges lie outside it, so x = 1920 belongs to the display
        // beside a 1920-wide one at 0. Where displays overlap, the lowest index wins.
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) {
            return i;
        }
    }
    return -1;
}

// "0 (1920x1080), 1 (1280x1024)": what --display may name.
std::string DisplayList() {
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        // Zeroed first, so a display whose bounds cannot be read is listed as 0x0.
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_GetDisplayBounds(i, &bounds);
        list += (i > 0 ? ", " : "") + std::to_string(i) + " (" + std::to_string(bounds.w) + "x" +
                std::to_string(bounds.h) + ")";
    }
    return list.empty() ? "none" : list;
}

}  // namespace

// Reads left to right and stops at the first error, --help or --version. A later option overrides
// an earlier one, so --window --fullscreen ends in full screen.
DESK_Parsed DESK_ParseOptions(int argc, const char* const* argv) {
    DESK_Parsed parsed;
    DESK_Options& options = parsed.options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Only the first '=' splits; without one, substr takes the whole argument as the name.
        std::size_t equals = arg.find('=');
        std::string_view name = arg.substr(0, equals);
        bool has_value = equals != std::string_view::npos;
        std::string_view value = has_value ? arg.substr(equals + 1) : std::string_view{};
        bool flag = name == "--help" || name == "--version" || name == "--verbose" ||
                    name == "--fullscreen";
        if (flag && has_value) {
            return Fail(std::string(name) + " takes no value");
        }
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
            options.window = true;
            // A bare --window keeps the size already in options, but "--window=" has an empty
            // value and is refused.
            if (has_value && !ParseSize(value, &options.window_width, &options.window_height)) {
                return Fail("--window: '" + std::string(value) +
                            "' is not WIDTHxHEIGHT with sides from 1 to " +
                            std::to_string(MAX_WINDOW_SIDE));
            }
        } else if (name == "--display") {
            // --display without a value arrives here as empty text, which ParseNumber refuses.
            if (!ParseNumber(value, 0, MAX_DISPLAY, &options.display)) {
                return Fail("--display: '" + std::string(value) +
                            "' is not a display number from 0 to " + std::to_string(MAX_DISPLAY));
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
    return parsed;
}

// False means the program should end with *exit_code; on true *exit_code is left unwritten.
bool BACKEND_Start(int argc, char** argv, int* exit_code) {
    DESK_Parsed parsed = DESK_ParseOptions(argc, argv);
    if (!parsed.run) {
        std::fputs(parsed.out.c_str(), stdout);
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "%s\n", parsed.error.c_str());
        }
        *exit_code = parsed.exit_code;
        return false;
    }
    current_options = parsed.options;
    current_scale = parsed.options.scale;
    // A display that is not there is a bad command line too, said before anything shows. When
    // there is no video at all the program's own start-up reports that as always.
    int display = current_options.display;
    // The order matters: video is asked about only when a display was named, and displays are
    // counted only once video is ready.
    if (display >= 0 && BACKEND_SdlVideoReady() && display >= SDL_GetNumVideoDisplays()) {
        std::fprintf(stderr, "bandroll: --display=%d: there is no such display; displays: %s\n",
                     display, DisplayList().c_str());
        *exit_code = DESK_USAGE_EXIT;
        return false;
    }
    return true;
}

const DESK_Options& DESK_CurrentOptions() {
    return current_options;
}

DESK_Scale DESK_ScaleMode() {
    return current_scale;
}

void DESK_SetScaleMode(DESK_Scale scale) {
    current_scale = scale;
}

const char* DESK_ScaleName(DESK_Scale scale) {
    for (const ScaleName& name : SCALE_NAMES) {
        if (name.scale == scale) {
            return name.name;
        }
    }
    return "fit";
}

// Centres the frame in the output. For 640x480 in 1920x1080, FIT gives 1440x1080 at x 240, and
// INTEGER, with factor 2, gives 1280x960 at 320,60. A side that is zero or negative gives an empty
// rectangle.
SDL_Rect DESK_FrameRect(int out_width, int out_height, int frame_width, int frame_height,
                        DESK_Scale scale) {
    if (out_width <= 0 || out_height <= 0 || frame_width <= 0 || frame_height <= 0) {
        return SDL_Rect{0, 0, 0, 0};
    }
    if (scale == DESK_Scale::STRETCH) {
        return SDL_Rect{0, 0, out_width, out_height};
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    int factor = std::min(out_width / frame_width, out_height / frame_height);
    // An output smaller than the frame has factor 0, so INTEGER falls through to the fit below.
    if (scale == DESK_Scale::INTEGER && factor >= 1) {
        width = std::int64_t{frame_width} * factor;
        height = std::int64_t{frame_height} * factor;
    } else {
        // Tries the full width first; if the height then overflows, the full height sets the
        // width. The products are 64-bit because two int sides multiplied could overflow an int.
        width = out_width;
        height = std::int64_t{out_width} * frame_height / frame_width;
        if (height > out_height) {
            height = out_height;
            width = std::int64_t{out_height} * frame_width / frame_height;
        }
    }
    return SDL_Rect{static_cast<int>((out_width - width) / 2),
                    static_cast<int>((out_height - height) / 2), static_cast<int>(width),
                    static_cast<int>(height)};
}

int DESK_TargetDisplay() {
    // Checked against the current count again, since BACKEND_Start lets a number through unchecked
    // when video is not ready. A number out of range falls back to the pointer's display.
    if (current_options.display >= 0 && current_options.display < SDL_GetNumVideoDisplays()) {
        return current_options.display;
    }
    int pointer = PointerDisplay();
    return pointer >= 0 ? pointer : 0;
}
