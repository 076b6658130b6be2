// The start-up boxes' text: the program's word first, then why and what to do; the picture
// looked at as it is in the current folder, a pipe never opened; other boxes left alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop/startup_box.h"

namespace {

namespace fs = std::filesystem;

// Rows pair a box's text and caption with facts made by hand, so the wording is checked without
// touching the disk or opening a window. The rows with caption "ERROR" and a known word expect an
// explanation. The last three expect their text back unchanged, which shows that caption and word
// must both match exactly: "Error" is not "ERROR", and "FFX_Init failed" is not "FFX_Init".
TEST(StartupBox, TheWordThenWhyAndWhatToDo) {
    STARTBOX_Facts missing;
    missing.program = "bandroll";
    missing.folder = "/usr/share/bandroll";
    missing.picture_missing = true;
    // Copied from the facts above with one thing changed, so program and folder stay the same and
    // the wording differs by the picture's state alone.
    STARTBOX_Facts unreadable = missing;
    unreadable.picture_missing = false;
    unreadable.picture_why = "Permission denied";
    STARTBOX_Facts readable = unreadable;
    // Neither missing nor given a reason: this combination selects "could not be loaded".
    readable.picture_why.clear();
    STARTBOX_Facts failed;
    failed.program = "bandroll.exe";
    // Ends in a full stop on purpose. The expected sentence also ends in one, so a stop is added
    // just where the reason lacks it.
    failed.failure = "SDL_CreateWindow failed: Couldn't find matching GLX visual.";
    STARTBOX_Facts none;
    none.program = "bandroll";
    const struct {
        const char* name;
        const char* text;
        const char* caption;
        // A reference to one of the locals above, which must therefore outlive the table.
        const STARTBOX_Facts& facts;
        std::string shown;
    } cases[] = {
        {"no picture", "FFX_Init", "ERROR", missing,
         "FFX_Init\n\nNo picture: image.raw was not found in /usr/share/bandroll.\n"
         "Open a picture with bandroll, or drop one on its window."},
        {"a picture that cannot be read", "FFX_Init", "ERROR", unreadable,
         "FFX_Init\n\nNo picture: image.raw in /usr/share/bandroll cannot be read (Permission "
         "denied).\nOpen a picture with bandroll, or drop one on its window."},
        {"a picture that reads now", "FFX_Init", "ERROR", readable,
         "FFX_Init\n\nNo picture: image.raw in /usr/share/bandroll could not be loaded.\n"
         "Open a picture with bandroll, or drop one on its window."},
        {"no window, the reason's full stop not doubled", "WIN_Init", "ERROR", failed,
         "WIN_Init\n\nNo window: SDL_CreateWindow failed: Couldn't find matching GLX visual.\n"
         "Start bandroll.exe on a desktop that lets it open a window."},
        {"no window, no reason said", "WIN_Init", "ERROR", none,
         "WIN_Init\n\nNo window: none could be made.\n"
         "Start bandroll on a desktop that lets it open a window."},
        {"no drawing", "DDRAW_Init", "ERROR", failed,
         "DDRAW_Init\n\nNothing can be drawn: SDL_CreateWindow failed: Couldn't find matching GLX "
         "visual.\nStart bandroll.exe on another display or desktop."},
        {"the display's own box", "SetDisplayMode", "Error", failed, "SetDisplayMode"},
        {"the word under another caption", "FFX_Init", "Error", missing, "FFX_Init"},
        {"another text under the caption", "FFX_Init failed", "ERROR", missing, "FFX_Init failed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(STARTBOX_Text(c.text, c.caption, c.facts), c.shown) << c.name;
    }
}

// Each case in a fresh folder of its own, as the program starts in one.
class StartupBoxFolder : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X's, so this must be a writable array and
        // not a pointer to a literal.
        char templ[] = "/tmp/startbox-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        // Links are resolved because the expected messages are built from this path and must match
        // the current folder's path as the program reports it.
        dir = fs::canonical(templ);
        before = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        // Step out before deleting, so that the process is not left in a folder that no longer
        // exists.
        fs::current_path(before);
        fs::remove_all(dir);
    }

    // Cuts the middle sentence out of the whole text, checking the fixed opening on the way. From
    // "FFX_Init\n\nNo picture: image.raw was not found in /tmp/x.\nOpen..." it returns "image.raw
    // was not found in /tmp/x.", full stop included.
    std::string Reason() {
        const std::string text = STARTBOX_Explain("FFX_Init", "ERROR", "bandroll");
        const std::string first = "FFX_Init\n\nNo picture: ";
        EXPECT_EQ(text.substr(0, first.size()), first);
        // The search starts past the opening, since that holds two line breaks of its own.
        return text.substr(first.size(), text.find('\n', first.size()) - first.size());
    }

    fs::path dir;
    fs::path before;
};

// Takes one name through four states: absent, folder, pipe, ordinary file. Each is removed before
// the next is made, and the reason is worked out afresh at each call.
TEST_F(StartupBoxFolder, SaysWhatIsWrongWithThePictureInTheCurrentFolder) {
    EXPECT_EQ(Reason(), "image.raw was not found in " + dir.string() + ".");
    fs::create_directory(dir / "image.raw");
    EXPECT_EQ(Reason(), "image.raw in " + dir.string() + " cannot be read (it is a folder).");
    fs::remove(dir / "image.raw");
    // A pipe nobody writes is looked at, never opened: opening it would wait for ever.
    ASSERT_EQ(mkfifo("image.raw", 0600), 0);
    EXPECT_EQ(Reason(), "image.raw in " + dir.string() + " cannot be read (it is not a file).");
    fs::remove(dir / "image.raw");
    // The unnamed stream closes at the end of this statement, so the three bytes are on disk
    // before the next line looks at them.
    std::ofstream("image.raw") << "rgb";
    EXPECT_EQ(Reason(), "image.raw in " + dir.string() + " could not be loaded.");
    EXPECT_EQ(fs::file_size(dir / "image.raw"), 3u) << "left as it was";
}

// Two failures are recorded and the later one must be quoted. It has no full stop of its own, so
// one is added before the line break.
TEST_F(StartupBoxFolder, TheLastFailureSaidIsTheWindowsReason) {
    STARTBOX_Failed("cannot open display :77");
    STARTBOX_Failed("SDL_CreateWindow failed: out of memory");
    EXPECT_EQ(STARTBOX_Explain("WIN_Init", "ERROR", "bandroll"),
              "WIN_Init\n\nNo window: SDL_CreateWindow failed: out of memory.\n"
              "Start bandroll on a desktop that lets it open a window.");
    // A recorded failure does not leak into a box with another text and caption.
    EXPECT_EQ(STARTBOX_Explain("Screenshot saved", "bandroll", "bandroll"), "Screenshot saved");
}

}  // namespace
