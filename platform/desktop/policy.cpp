// The desktop's policy: the desktop keys folded per pump, the screenshot step, the --verbose
// line and the list of displays, on the backend's hooks.
#include "platform/desktop/policy.h"

#include <algorithm>
#include <cstdio>

#include "platform/desktop/graph.h"
#include "platform/desktop/note.h"
#include "platform/desktop/options.h"
#include "platform/desktop/picture_run.h"

namespace {

// The platform's virtual-key codes of the desktop keys.
constexpr unsigned KEY_RETURN = 0x0D;
constexpr unsigned KEY_F3 = 0x72;
constexpr unsigned KEY_F9 = 0x78;
constexpr unsigned KEY_F10 = 0x79;
constexpr unsigned KEY_F11 = 0x7A;
constexpr unsigned KEY_F12 = 0x7B;

// What the desktop keys of the current pump asked, done once by POLICY_ApplyKeys.
struct Pending {
    bool toggle_mode = false;  // an odd number of F11 / Alt+Enter
    bool layout_changed = false;
    bool redraw = false;
    bool screenshot = false;
    int fit_steps = 0;  // F9 presses: steps through the picture's fits
};
Pending pending;

bool verbose_said = false;

// What each desktop key does when pressed: a setting changes at once, the rest is noted.
void ToggleGraph() {
    GRAPH_Toggle();
    pending.redraw = true;
}

void NextScale() {
    OPT_SetScaleMode(OPT_NextScale(OPT_ScaleMode()));
    pending.layout_changed = true;
    pending.redraw = true;
}

void NextFit() {
    ++pending.fit_steps;
}

void ToggleMode() {
    pending.toggle_mode = !pending.toggle_mode;
}

void AskScreenshot() {
    pending.screenshot = true;
    pending.redraw = true;  // for the note
}

struct DesktopKey {
    unsigned vk;
    bool with_alt;  // only with Alt held; the other keys act with or without it
    void (*press)();
};
// A new desktop key is one row here with its press above, and its words in --help.
constexpr DesktopKey DESKTOP_KEYS[] = {
    {KEY_F3, false, ToggleGraph},     // the frame-timing graph
    {KEY_F9, false, NextFit},         // the picture's next fit
    {KEY_F10, false, NextScale},      // the next scale mode
    {KEY_F11, false, ToggleMode},     // full screen or a window
    {KEY_RETURN, true, ToggleMode},   // Alt+Enter, the same
    {KEY_F12, false, AskScreenshot},  // a screenshot
};

const DesktopKey* Find(unsigned vk, bool alt) {
    for (const DesktopKey& key : DESKTOP_KEYS) {
        if (key.vk == vk && (alt || !key.with_alt)) {
            return &key;
        }
    }
    return nullptr;
}

// The frame shown, as a PNG in the screenshot folder; the line said and shown as the note
// (started from a menu or a shortcut, nobody reads standard error).
void Screenshot() {
    const void* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    const bool shown = BACKEND_ShownFrame(&pixels, &pitch, &width, &height) && pixels != nullptr &&
                       width > 0 && height > 0;
    std::string line;
    std::string folder;
    if (BACKEND_ScreenshotFolder(&folder, &line)) {
        if (shown) {
            BACKEND_SavePng(folder, std::time(nullptr), pixels, pitch, width, height, &line);
        } else {
            line = "Screenshot not taken: no frame has been shown yet";
        }
    }
    BACKEND_Say(line);
    NOTE_Show(line, BACKEND_NowNs());
}

// The frame's scale under the mode in force, across and down.
struct Factors {
    double x;
    double y;
    bool below_one;  // integer, with no whole multiple fitting: fitted instead
};

Factors FrameFactors(const POLICY_Facts& facts) {
    const SCALE_Rect frame =
        OPT_FrameArea(facts.out_width, facts.out_height, facts.frame_width, facts.frame_height);
    Factors factors{};
    factors.x = facts.frame_width > 0 ? static_cast<double>(frame.w) / facts.frame_width : 0.0;
    factors.y = facts.frame_height > 0 ? static_cast<double>(frame.h) / facts.frame_height : 0.0;
    factors.below_one =
        OPT_ScaleMode() == OPT_Scale::INTEGER && frame.w > 0 && frame.w < facts.frame_width;
    return factors;
}

// "x1.50", or "x1.50 by x2.25" where the two sides differ (stretch); below one whole multiple,
// what integer did instead.
std::string ScaleFactor(const POLICY_Facts& facts) {
    const Factors factors = FrameFactors(facts);
    char across[32];
    char down[32];
    std::snprintf(across, sizeof across, "x%.2f", factors.x);
    std::snprintf(down, sizeof down, "x%.2f", factors.y);
    // Sides that differ only past what is shown (a frame fitted to the pixel) are one factor.
    std::string scale = across;
    if (scale != down) {
        scale += std::string(" by ") + down;
    }
    return scale + (factors.below_one ? " (smaller than x1: fitted)" : "");
}

// The multiplication sign, in UTF-8.
constexpr const char* TIMES = "\xC3\x97";

// A factor as the note shows it: "×2", "×2.25".
std::string NoteFactor(double factor) {
    char text[32];
    if (factor == static_cast<int>(factor)) {
        std::snprintf(text, sizeof text, "%s%d", TIMES, static_cast<int>(factor));
    } else {
        std::snprintf(text, sizeof text, "%s%.2f", TIMES, factor);
    }
    return text;
}

// F10's note, on the output as it is now: the mode that came and the size it gave.
void ScaleNote() {
    POLICY_Facts facts;
    BACKEND_Describe(&facts);
    NOTE_Show(POLICY_ScaleNote(facts), BACKEND_NowNs());
}

// "0 (1920x1080), 1 (1280x1024)": what --display may name, "none" without a display.
std::string DisplayList(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        int width = 0;
        int height = 0;
        BACKEND_DisplaySize(i, &width, &height);
        list += (i > 0 ? ", " : "") + std::to_string(i) + " (" + std::to_string(width) + "x" +
                std::to_string(height) + ")";
    }
    return list.empty() ? "none" : list;
}

}  // namespace

bool POLICY_KeyDown(unsigned vk, bool alt, bool repeat) {
    const DesktopKey* key = Find(vk, alt);
    if (key == nullptr) {
        return false;
    }
    // Held down, each acts once.
    if (!repeat) {
        key->press();
    }
    return true;
}

void POLICY_ApplyKeys(bool quitting) {
    Pending keys = pending;
    pending = Pending{};
    if (keys.screenshot) {
        Screenshot();
    }
    // The fit is one step per press, made once: a new fit ends the run for the next to show it.
    if (keys.fit_steps > 0 && !quitting && !PRUN_NextFit(keys.fit_steps, BACKEND_NowNs())) {
        keys.redraw = true;  // for the note
    }
    if (keys.layout_changed) {
        BACKEND_LayoutChanged();
        // At common sizes two of the modes look alike: the note tells them apart.
        ScaleNote();
    }
    const bool mode_changed = keys.toggle_mode && !quitting && BACKEND_ToggleMode();
    if (mode_changed || keys.redraw) {
        BACKEND_Redraw();
    }
}

void POLICY_Flipped() {
    GRAPH_Flipped(BACKEND_NowNs());
    if (OPT_Current().verbose && !verbose_said) {
        verbose_said = true;
        POLICY_Facts facts;
        BACKEND_Describe(&facts);
        BACKEND_Say(POLICY_StartLine(facts));
    }
}

std::string POLICY_StartLine(const POLICY_Facts& facts) {
    char refresh[32] = "an unreported refresh";
    if (facts.refresh_hz > 0) {
        std::snprintf(refresh, sizeof refresh, "%d Hz", facts.refresh_hz);
    }
    char line[1024];
    int length = std::snprintf(
        line, sizeof line,
        "bandroll: %s, display %d (%s) %dx%d at %s, %s %dx%d pixels, scale %s %s, %s%sflips "
        "paced by %s",
        facts.backend.c_str(), facts.display, facts.display_name.c_str(), facts.display_width,
        facts.display_height, refresh, facts.full_screen ? "full screen" : "window",
        facts.out_width, facts.out_height, OPT_ScaleName(OPT_ScaleMode()),
        ScaleFactor(facts).c_str(), facts.present.c_str(), facts.present.empty() ? "" : ", ",
        facts.paced_by.c_str());
    std::string said(line, length < 0 ? 0 : std::min<std::size_t>(length, sizeof line - 1));
    if (facts.clamped) {
        const OPT_Options& options = OPT_Current();
        said += "; the window asked for, " + std::to_string(options.window_width) + "x" +
                std::to_string(options.window_height) + ", made to fit the display";
    }
    return said;
}

std::string POLICY_ScaleNote(const POLICY_Facts& facts) {
    const Factors factors = FrameFactors(facts);
    std::string note = std::string("scale: ") + OPT_ScaleName(OPT_ScaleMode()) + ", ";
    if (factors.below_one) {
        return note + "smaller than " + NoteFactor(1) + ", fitted at " + NoteFactor(factors.x);
    }
    const std::string across = NoteFactor(factors.x);
    const std::string down = NoteFactor(factors.y);
    return note + across + (across == down ? "" : " by " + down);
}

bool POLICY_NoSuchDisplay(std::string* line) {
    const int display = OPT_Current().display;
    const int count = BACKEND_DisplayCount();
    if (display < 0 || count < 0 || display < count) {
        return false;
    }
    *line = OPT_NoSuchDisplay(display, DisplayList(count));
    return true;
}
