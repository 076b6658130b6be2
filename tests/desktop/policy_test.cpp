// The desktop's policy on hooks of the test's own: the desktop keys folded per pump, the
// screenshot step, F10's note, the --verbose line of each backend's shape, the list of
// displays, and the graph's text in fonts of other widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop/graph.h"
#include "platform/desktop/options.h"
#include "platform/desktop/policy.h"

namespace {

// What the policy asked of the backend, and what the backend answers.
struct Backend {
    // Counts the requests, refused ones included, so a test can tell a refused mode change from
    // one that was not asked for.
    int toggles = 0;
    int layouts = 0;
    int redraws = 0;
    // The folder of each PNG handed over for saving; the number of entries is the number of shots
    // that got as far as the writer.
    std::vector<std::string> saved_in;
    std::vector<std::string> said;
    bool refuse_toggle = false;
    bool frame_shown = true;
    bool folder_found = true;
    int display_count = 2;
    int out_width = 1920;
    int out_height = 1080;
    // Each text asked for in glyphs, and how wide the font's glyphs are (0: no font).
    std::vector<std::string> rendered;
    // Zero by default, so tests about keys run without a font and still find the texts asked for
    // in rendered.
    int glyph_width = 0;
    std::vector<int> fit_steps;  // each new fit asked of the picture's runs
    bool fitted = true;          // its answer: the run ends for the new fit
};
// One global, because the functions the policy calls are free functions with no object to carry
// state. Code that sets an answer must do so after assigning a fresh Backend, which puts the
// defaults back.
Backend backend;

// A frame of 2 by 2 pixels. The values are not read here: the save below only checks that it is
// given this very address.
const std::uint32_t FRAME[4] = {1, 2, 3, 4};

// The keys as Windows virtual-key codes, the form POLICY_KeyDown takes.
constexpr unsigned F3 = 0x72;
constexpr unsigned F9 = 0x78;
constexpr unsigned F10 = 0x79;
constexpr unsigned F11 = 0x7A;
constexpr unsigned F12 = 0x7B;
constexpr unsigned ENTER = 0x0D;
constexpr unsigned ESC = 0x1B;

}  // namespace

// Records the steps as one entry per call, so two presses folded into one request read {2} and two
// separate requests would read {1, 1}.
bool PRUN_NextFit(int steps, std::int64_t /*now_ns*/) {
    backend.fit_steps.push_back(steps);
    return backend.fitted;
}

bool BACKEND_ToggleMode() {
    ++backend.toggles;
    // False stands for a backend that could not change its mode; the policy then asks for no
    // redraw.
    return !backend.refuse_toggle;
}
void BACKEND_LayoutChanged() {
    ++backend.layouts;
}
void BACKEND_Redraw() {
    ++backend.redraws;
}
// The pitch is in bytes: 2 pixels of 4 bytes make 8. The size is filled in even when no frame has
// been shown, so only the return value and the null pixels tell that case.
bool BACKEND_ShownFrame(const void** pixels, int* pitch, int* width, int* height) {
    *pixels = backend.frame_shown ? FRAME : nullptr;
    *pitch = 8;
    *width = 2;
    *height = 2;
    return backend.frame_shown;
}
// The reason is written on success too, so a caller that said it without looking at the return
// value would fail the "saved" case.
bool BACKEND_ScreenshotFolder(std::string* folder, std::string* why) {
    *folder = "/shots";
    *why = "Screenshot not saved: cannot make the folder /shots (Permission denied)";
    return backend.folder_found;
}
bool BACKEND_SavePng(const std::string& folder, std::time_t /*when*/, const void* pixels,
                     int /*pitch*/, int /*width*/, int /*height*/, std::string* line) {
    EXPECT_EQ(pixels, FRAME);
    backend.saved_in.push_back(folder);
    *line = "Screenshot saved: " + folder + "/shot.png";
    return true;
}
void BACKEND_Say(const std::string& line) {
    backend.said.push_back(line);
}
// The clock stands still at one second: two readings are equal however long a test takes.
std::int64_t BACKEND_NowNs() {
    return 1'000'000'000;
}
// Sets the backend's name and the two sizes only. The display's fields keep what the caller's
// POLICY_Facts held, which is why the verbose line further down reads "display -1 () 0x0".
void BACKEND_Describe(POLICY_Facts* facts) {
    facts->backend = "native Windows";
    facts->out_width = backend.out_width;
    facts->out_height = backend.out_height;
    facts->frame_width = 640;
    facts->frame_height = 480;
}
int BACKEND_DisplayCount() {
    return backend.display_count;
}
// Display 0 is 1920x1080 and any other index 1280x1024; the refusal of an unknown display lists
// these sizes.
void BACKEND_DisplaySize(int index, int* width, int* height) {
    *width = index == 0 ? 1920 : 1280;
    *height = index == 0 ? 1080 : 1024;
}
bool BACKEND_RenderText(const char* text, int length, BACKEND_Glyphs* glyphs) {
    // Recorded before the font is looked at, so the text is known even when the answer is that
    // there is no font. It is taken by its length and need not end in a null.
    backend.rendered.emplace_back(text, static_cast<std::size_t>(length));
    if (backend.glyph_width == 0) {
        return false;
    }
    // Blank glyphs: only their size matters here.
    static std::vector<BYTE> blank;
    // A fixed-width font, measured by bytes: 27 bytes at 8 pixels are 216 wide. A character of two
    // bytes in UTF-8, such as the multiplication sign, counts twice.
    const int width = length * backend.glyph_width;
    // One byte for each pixel, 16 rows high. The buffer is shared by all calls and may move when
    // it grows, so glyphs handed out earlier hold only until the next call.
    blank.assign(static_cast<std::size_t>(width) * 16, 0);
    *glyphs = BACKEND_Glyphs{blank.data(), width, 16, width};
    return true;
}

namespace {

// The defaults make {F11} a plain first press; {ENTER, true} adds Alt, and {F9, false, true} is
// the repeat of a held key.
struct Key {
    unsigned vk;
    bool alt = false;
    bool repeat = false;
};

class Policy : public testing::Test {
  protected:
    // Resets the backend and the options, but not whether the graph is shown: that outlasts a
    // test, so tests that depend on it read it first.
    void SetUp() override {
        backend = Backend{};
        OPT_SetCurrent(OPT_Options{});
    }
    // One pump: the keys, then what they asked; whether each was the desktop's.
    std::vector<bool> Pump(const std::vector<Key>& keys, bool quitting = false) {
        std::vector<bool> taken;
        for (const Key& key : keys) {
            taken.push_back(POLICY_KeyDown(key.vk, key.alt, key.repeat));
        }
        // Called once after all the keys, not once per key; this is what lets the policy fold
        // several presses into one action.
        POLICY_ApplyKeys(quitting);
        return taken;
    }
};

std::vector<Key> Times(int count, Key key) {
    return std::vector<Key>(static_cast<std::size_t>(count), key);
}

// The first list is taken by value, so it can be extended and returned without touching the
// caller's.
std::vector<Key> Then(std::vector<Key> first, const std::vector<Key>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Mode changes go by parity: 4 presses of F11 cancel out, 5 leave one change. Screenshots do not
// cancel: 3 presses of F12 give one shot. A change and a shot in the same pump share a single
// redraw.
TEST_F(Policy, TheKeysOfOnePumpMakeAtMostOneModeChangeOneShotAndOneRedraw) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        bool quitting;
        int toggles;
        int shots;
        int redraws;
    };
    const Case cases[] = {
        {"an even number of F11: no change, nothing drawn", Times(4, {F11}), false, 0, 0, 0},
        {"an odd number, three F12: one change, one shot, one redraw",
         Then(Times(5, {F11}), Times(3, {F12})), false, 1, 1, 1},
        {"Alt+Enter counts as F11: three make one change", Then(Times(2, {F11}), {{ENTER, true}}),
         false, 1, 0, 1},
        {"quitting among them: no change, the shot still taken", Then(Times(3, {F11}), {{F12}}),
         true, 0, 1, 1},
        {"F3 twice and F10: one redraw", {{F3}, {F3}, {F10}}, false, 0, 0, 1},
        {"held keys act once: their repeats do nothing",
         {{F11, false, true}, {F12, false, true}, {F3, false, true}},
         false,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend = Backend{};
        const std::vector<bool> taken = Pump(c.keys, c.quitting);
        // Repeats and keys pressed while quitting are taken as well, though they lead to nothing
        // or to less; otherwise the program would receive them.
        EXPECT_EQ(taken, std::vector<bool>(c.keys.size(), true)) << "a key reached the program";
        EXPECT_EQ(backend.toggles, c.toggles);
        EXPECT_EQ(static_cast<int>(backend.saved_in.size()), c.shots);
        EXPECT_EQ(backend.redraws, c.redraws);
        // The next pump starts afresh.
        Pump({});
        EXPECT_EQ(backend.toggles, c.toggles);
        EXPECT_EQ(backend.redraws, c.redraws);
    }
}

// F9 steps through the picture's fits: the presses of one pump make one new fit, none when the
// program is quitting; a fit with nothing to fit anew redraws for its note.
TEST_F(Policy, TheFitKeysOfOnePumpMakeOneNewFit) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        bool quitting;
        bool fitted;
        // The arguments of the calls expected, not only their number: {2} is one call for two
        // steps, and an empty list is no call.
        std::vector<int> steps;
        int redraws;
    };
    const Case cases[] = {
        {"once", {{F9}}, false, true, {1}, 0},
        {"twice, and held", {{F9}, {F9, false, true}, {F9}}, false, true, {2}, 0},
        {"nothing to fit anew: the note drawn", {{F9}}, false, false, {1}, 1},
        {"quitting among them", {{F9}}, true, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend = Backend{};
        // After the reset, which would set the answer back to true.
        backend.fitted = c.fitted;
        EXPECT_EQ(Pump(c.keys, c.quitting), std::vector<bool>(c.keys.size(), true));
        EXPECT_EQ(backend.fit_steps, c.steps);
        EXPECT_EQ(backend.redraws, c.redraws);
        Pump({});
        EXPECT_EQ(backend.fit_steps, c.steps);
    }
}

TEST_F(Policy, OnlyTheDesktopKeysAreTakenAndTheirSettingsChangeAtOnce) {
    // Enter without Alt, Escape and Alt with the A key belong to the program; Alt+Enter is the
    // desktop's.
    EXPECT_EQ(Pump({{ENTER}, {ESC}, {0x41, true}, {ENTER, true}}),
              (std::vector<bool>{false, false, false, true}));
    const bool graph = GRAPH_Shown();
    // Calls POLICY_KeyDown directly, leaving ApplyKeys for later, so that the two checks below see
    // the settings already changed before the pump ends.
    POLICY_KeyDown(F3, false, false);
    POLICY_KeyDown(F10, false, false);
    POLICY_KeyDown(F10, true, false);  // Alt or not
    EXPECT_NE(GRAPH_Shown(), graph);
    // F10 goes from fit to integer to stretch and back to fit, so two presses from the default,
    // fit, end at stretch.
    EXPECT_EQ(OPT_ScaleMode(), OPT_Scale::STRETCH);
    POLICY_ApplyKeys(false);
    // Two changes of scale, one notice of a new layout.
    EXPECT_EQ(backend.layouts, 1);
    // A refused mode change draws nothing of its own.
    backend = Backend{};
    backend.refuse_toggle = true;
    Pump({{F11}});
    EXPECT_EQ(backend.toggles, 1);
    EXPECT_EQ(backend.redraws, 0);
}

TEST_F(Policy, TheScreenshotsLineIsSaidWhateverBecameOfIt) {
    struct Case {
        const char* name;
        bool frame_shown;
        bool folder_found;
        const char* line;
    };
    const Case cases[] = {
        {"saved", true, true, "Screenshot saved: /shots/shot.png"},
        {"no frame shown yet", false, true, "Screenshot not taken: no frame has been shown yet"},
        {"no folder", true, false,
         "Screenshot not saved: cannot make the folder /shots (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend = Backend{};
        backend.frame_shown = c.frame_shown;
        backend.folder_found = c.folder_found;
        Pump({{F12}});
        // Exactly one line, and the folder's own reason is passed on word for word.
        EXPECT_EQ(backend.said, std::vector<std::string>{c.line});
        // Without a frame or without a folder the PNG writer must not be reached.
        EXPECT_EQ(backend.saved_in.size(), c.frame_shown && c.folder_found ? 1u : 0u);
        EXPECT_EQ(backend.redraws, 1);  // for the note
    }
}

// The frame is 640x480, so 1920x1080 gives factors of 3 and 2.25: stretch shows both, fit the
// smaller, integer the whole 2. At 990x743 they are 1.547 and 1.548, both shown as 1.55. At
// 639x480 the width gives 0.998, shown as 1.00 yet still below 1.
TEST_F(Policy, F10SaysTheModeThatCameAndTheScaleItGives) {
    struct Case {
        int out_width;
        int out_height;
        // The mode before the key is pressed; the note names the one after it.
        OPT_Scale from;
        const char* note;
    };
    const Case cases[] = {
        {1920, 1080, OPT_Scale::FIT, "scale: integer, \u00D72"},
        {1920, 1080, OPT_Scale::INTEGER, "scale: stretch, \u00D73 by \u00D72.25"},
        {1920, 1080, OPT_Scale::STRETCH, "scale: fit, \u00D72.25"},
        {1280, 960, OPT_Scale::STRETCH, "scale: fit, \u00D72"},
        // Fitted to the pixel, the sides differ past what is shown: one factor.
        {990, 743, OPT_Scale::STRETCH, "scale: fit, \u00D71.55"},
        // No whole multiple fits: what integer does instead is said.
        {320, 240, OPT_Scale::FIT, "scale: integer, smaller than \u00D71, fitted at \u00D70.50"},
        {639, 480, OPT_Scale::FIT, "scale: integer, smaller than \u00D71, fitted at \u00D71.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        backend = Backend{};
        backend.out_width = c.out_width;
        backend.out_height = c.out_height;
        OPT_SetScaleMode(c.from);
        Pump({{F10}});
        EXPECT_EQ(backend.layouts, 1);
        // The note renders its whole text first (then its parts, for cutting it).
        ASSERT_FALSE(backend.rendered.empty());
        EXPECT_EQ(backend.rendered.front(), c.note);
    }
}

// The panel is 248 pixels wide. The full text has 27 characters: 216 pixels at 8 each, but 270 at
// 10. Without the first "ms" it has 24, which is 240 at 10 but 264 at 11. With "med" for "median"
// it has 21, which is 231 at 11.
TEST_F(Policy, TheGraphsTextFitsItsPanelInAWiderFont) {
    struct Case {
        int glyph_width;
        const char* text;
    };
    const Case cases[] = {
        {8, "median 16.0 ms  p99 16.0 ms"},  // as SDL's font draws it
        {10, "median 16.0  p99 16.0 ms"},    // as Windows' 16-pixel Courier New does
        {11, "med 16.0  p99 16.0 ms"},
    };
    std::vector<std::uint32_t> pixels(248 * 92);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyph_width);
        backend = Backend{};
        backend.glyph_width = c.glyph_width;
        // Hidden first if an earlier test or case left it shown, so that the toggle after this
        // turns it on and not off.
        if (GRAPH_Shown()) {
            GRAPH_Toggle();
        }
        GRAPH_Toggle();
        // 31 flips 16 ms apart make 30 equal intervals, so the median and the 99th percentile are
        // both 16.0 ms.
        for (int i = 0; i <= 30; ++i) {
            GRAPH_Flipped(i * 16'000'000LL);
        }
        GRAPH_Draw(pixels.data(), 248 * 4, SCALE_Rect{0, 0, 248, 92}, 16'666'667, true, nullptr, 0);
        ASSERT_FALSE(backend.rendered.empty());
        // Only the last text asked for is compared; longer wordings asked for before it would not
        // matter.
        EXPECT_EQ(backend.rendered.back(), c.text);
    }
    // Hides the graph again, since its state would carry over into later tests.
    GRAPH_Toggle();
}

TEST_F(Policy, TheVerboseLineTellsEachBackendsFactsInOneShape) {
    // The refresh rate, full_screen, present and clamped are left at their defaults, which the
    // line tells as an unreported refresh and full screen, with no words on presenting or
    // clamping.
    POLICY_Facts sdl;
    sdl.backend = "video x11, renderer software";
    sdl.display = 0;
    sdl.display_name = "Xvfb";
    sdl.display_width = 1920;
    sdl.display_height = 1080;
    sdl.out_width = 1920;
    sdl.out_height = 1080;
    sdl.frame_width = 640;
    sdl.frame_height = 480;
    sdl.paced_by = "the pacer at 60 Hz";
    // Starts as a copy, so the display's number and size and the frame's size are the same as
    // above.
    POLICY_Facts windows = sdl;
    windows.backend = "native Windows";
    windows.display_name = "\\\\.\\DISPLAY1";
    windows.refresh_hz = 60;
    windows.full_screen = false;
    windows.out_width = 1280;
    windows.out_height = 960;
    windows.present = "present into a DIB section";
    windows.paced_by = "DwmFlush at 60 Hz";
    // Adds the closing clause, whose 1280x960 is the output size set above.
    windows.clamped = true;
    POLICY_Facts small = sdl;
    small.out_width = 320;
    small.out_height = 240;
    struct Case {
        // A reference to one of the locals above, not a copy, so those must outlive the table.
        const POLICY_Facts& facts;
        OPT_Scale scale;
        const char* line;
    };
    const Case cases[] = {
        {sdl, OPT_Scale::FIT,
         "bandroll: video x11, renderer software, display 0 (Xvfb) 1920x1080 at an unreported "
         "refresh, full screen 1920x1080 pixels, scale fit x2.25, flips paced by the pacer at 60 "
         "Hz"},
        {sdl, OPT_Scale::STRETCH,
         "bandroll: video x11, renderer software, display 0 (Xvfb) 1920x1080 at an unreported "
         "refresh, full screen 1920x1080 pixels, scale stretch x3.00 by x2.25, flips paced by "
         "the pacer at 60 Hz"},
        {windows, OPT_Scale::INTEGER,
         "bandroll: native Windows, display 0 (\\\\.\\DISPLAY1) 1920x1080 at 60 Hz, window "
         "1280x960 pixels, scale integer x2.00, present into a DIB section, flips paced by "
         "DwmFlush at 60 Hz; the window asked for, 1280x960, made to fit the display"},
        {small, OPT_Scale::INTEGER,
         "bandroll: video x11, renderer software, display 0 (Xvfb) 1920x1080 at an unreported "
         "refresh, full screen 320x240 pixels, scale integer x0.50 (smaller than x1: fitted), "
         "flips paced by the pacer at 60 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The scale is not among the facts: the line takes it from the current options, so it has
        // to be set first.
        OPT_SetScaleMode(c.scale);
        EXPECT_EQ(POLICY_StartLine(c.facts), c.line);
    }

    // Said once, after the first frame shown, and only when asked for.
    POLICY_Flipped();
    // The default options are not verbose. This flip must also not use up the one line, which is
    // still expected once verbose is set.
    EXPECT_TRUE(backend.said.empty());
    OPT_Options verbose;
    verbose.verbose = true;
    OPT_SetCurrent(verbose);
    POLICY_Flipped();
    POLICY_Flipped();
    ASSERT_EQ(backend.said.size(), 1u);
    // rfind from position 0 matches only at the start, so this compares a prefix and leaves the
    // rest of the line open.
    EXPECT_EQ(backend.said[0].rfind("bandroll: native Windows, display -1 () 0x0 at ", 0), 0u);
}

TEST_F(Policy, ADisplayNotThereIsNamedWithTheDisplaysThereAre) {
    struct Case {
        // -1 asks for no particular display and is not refused; other values are checked against
        // the count, so with 2 displays 1 is accepted and 2 is not.
        int display;
        // A negative count means the displays are not known yet, when even 5 passes; zero means
        // there are none, when even 0 is refused.
        int count;
        const char* line;  // null: not refused
    };
    const Case cases[] = {
        {-1, 2, nullptr},
        {1, 2, nullptr},
        {5, -1, nullptr},  // not known yet
        {2, 2,
         "bandroll: --display=2: there is no such display; displays: 0 (1920x1080), 1 "
         "(1280x1024)"},
        {0, 0, "bandroll: --display=0: there is no such display; displays: none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        OPT_Options options;
        options.display = c.display;
        OPT_SetCurrent(options);
        backend.display_count = c.count;
        std::string line;
        EXPECT_EQ(POLICY_NoSuchDisplay(&line), c.line != nullptr);
        // When nothing is refused the text must be left empty as well.
        EXPECT_EQ(line, c.line != nullptr ? c.line : "");
    }
}

}  // namespace
