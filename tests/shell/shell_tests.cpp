// Whole runs of WinMain on the scripted backend: rendering, activation, keys, system commands
// and start-up failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "effect/effect.h"
#include "platform/backend.h"
#include "platform/fake/fake.h"
#include "platform/surfaces.h"
#include "platform/window.h"
#include "shell/shell.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// The first operand is a std::size_t so the product is computed in that type: 640 * 480 * 4 =
// 1,228,800 bytes. The malloc wrapper recognises the Framebuffer request by exactly this size.
constexpr std::size_t FRAME_BYTES = std::size_t{WIDTH} * HEIGHT * 4;

// The shell's Framebuffer allocation can be made to fail (the test links with --wrap=malloc).
bool fail_framebuffer_malloc = false;

}  // namespace

extern "C" void* __real_malloc(std::size_t size);
// The linker's --wrap=malloc sends calls to malloc here and binds __real_malloc to the library's
// own, which is why both names need C linkage.
extern "C" void* __wrap_malloc(std::size_t size) {
    if (fail_framebuffer_malloc && size == FRAME_BYTES) {
        // Cleared before returning, so one request fails and later ones succeed. A flag still set
        // after a run means the Framebuffer was never asked for.
        fail_framebuffer_malloc = false;
        return nullptr;
    }
    return __real_malloc(size);
}

namespace {

// Every pixel distinct enough that any misplaced row shows.
std::uint32_t PicturePixel(int row, int column) {
    // A column is at most 639 and fits the low 12 bits, so row and column never overlap. The
    // largest value, 479 << 12 | 639 = 1,962,623, stays below 2^24, so the three bytes per pixel
    // of the picture file hold it whole.
    return static_cast<std::uint32_t>(row) << 12 | static_cast<std::uint32_t>(column);
}

// The frame expected when the band is rolled by count rows.
std::vector<std::uint32_t> Rolled(int count) {
    const int h = FFX_BAND_BOTTOM - FFX_BAND_TOP;
    // A roll by the full band height is the same picture again, so counts of h or more wrap round.
    const int offset = count % h;
    std::vector<std::uint32_t> frame(std::size_t{WIDTH} * HEIGHT);
    for (int row = 0; row < HEIGHT; ++row) {
        for (int column = 0; column < WIDTH; ++column) {
            int source = row;
            // The band is half open: its bottom row and right column already lie outside and keep
            // their own pixels.
            bool in_band = row >= FFX_BAND_TOP && row < FFX_BAND_BOTTOM &&
                           column >= FFX_BAND_LEFT && column < FFX_BAND_RIGHT;
            if (in_band) {
                // The band's content moves up: with an offset of 9 its top row shows the picture's
                // row FFX_BAND_TOP + 9, and rows pushed out at the top come back at the bottom.
                source = FFX_BAND_TOP + (row - FFX_BAND_TOP + offset) % h;
            }
            frame[std::size_t(row) * WIDTH + column] = PicturePixel(source, column);
        }
    }
    return frame;
}

// WinMain works on process-wide state: the fake backend, FpsDisplay, Framebuffer and the current
// directory. The fixture resets these around each test, and some tests call TearDown and SetUp
// themselves to get a fresh start midway.
class Shell : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes first so that the settings below are made on a clean backend.
        FAKE_Reset();
        FAKE_KeepFrames(16);
        FAKE_SetFlipLimit(1000);
        FpsDisplay = 0;
        previous_dir = std::filesystem::current_path();
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir =
            std::filesystem::temp_directory_path() / ("shell-tests-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        // Must follow the change of directory, because the picture is written under a relative
        // name.
        WritePicture();
    }
    void TearDown() override {
        // Leave the directory before deleting it, or the process would be left in one that no
        // longer exists.
        std::filesystem::current_path(previous_dir);
        std::filesystem::remove_all(dir);
        // Kept by the program until the process ends; one process runs WinMain many times here.
        std::free(Framebuffer);
        // Nulled so the next run allocates its own and a TearDown after a run that failed early
        // frees null, which does nothing.
        Framebuffer = nullptr;
        FAKE_Reset();
    }

    static void WritePicture() {
        std::FILE* file = std::fopen("image.raw", "wb");
        ASSERT_NE(file, nullptr);
        for (int row = 0; row < HEIGHT; ++row) {
            for (int column = 0; column < WIDTH; ++column) {
                std::uint32_t p = PicturePixel(row, column);
                // Three bytes per pixel, highest first, no header: row 1, column 2 is 0x001002 and
                // is written as 00 10 02. The file comes to 640 * 480 * 3 = 921,600 bytes.
                std::fputc(p >> 16 & 0xFF, file);
                std::fputc(p >> 8 & 0xFF, file);
                std::fputc(p & 0xFF, file);
            }
        }
        std::fclose(file);
    }

    static int Run() {
        // An array, because WinMain takes a pointer to writable characters and a string literal
        // does not convert to one.
        static char command_line[] = "";
        return WinMain(nullptr, nullptr, command_line, SW_SHOWDEFAULT);
    }

    std::filesystem::path previous_dir;
    std::filesystem::path dir;
};

TEST_F(Shell, ActiveRunRendersFramesRolledOneRowFurtherEachTime) {
    // The whole script is laid down before Run, since WinMain returns only when its loop has
    // ended.
    FAKE_ActivateAt(FAKE_Now(), true);
    FAKE_PostAt(FAKE_AfterFlip(5), WM_KEYDOWN, VK_ESCAPE, 0);

    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(FAKE_FrameCount(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // The first frame is already rolled by 9 rows, the fifth by 13.
        EXPECT_EQ(FAKE_Frame(i), Rolled(9 + static_cast<int>(i))) << "frame " << i;
    }
    EXPECT_TRUE(FAKE_Boxes().empty());
    EXPECT_EQ(FAKE_LockBalance(), 0);
    ASSERT_EQ(FAKE_Windows().size(), 1u);
    EXPECT_FALSE(FAKE_Windows()[0].alive) << "ESC ends with the window destroyed";
}

TEST_F(Shell, WinInitAsksForAShownFocusedScreenSizedPopupOfItsOwnClass) {
    FAKE_SetScreenSize(800, 600);  // not the display mode: the size is the screen's
    // The address of a local serves as a handle that is not null, so the checks below can tell
    // that it was passed on.
    int module = 0;
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(&module);
    ASSERT_EQ(WIN_Init(instance, SW_SHOW), 1);

    WNDCLASSA wc{};
    ASSERT_TRUE(FAKE_Class("cname", &wc));
    EXPECT_EQ(wc.style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(wc.lpfnWndProc, WIN_WndProc);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    EXPECT_EQ(wc.hInstance, instance);
    // Checked apart from the equality below, since two failed loads would also compare equal.
    EXPECT_NE(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hIcon, LoadIconA(instance, IDI_APPLICATION));
    EXPECT_NE(wc.hCursor, nullptr);
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hbrBackground, nullptr);
    EXPECT_EQ(wc.lpszMenuName, nullptr);

    const std::vector<PLAT_WindowRecord> windows = FAKE_Windows();
    ASSERT_EQ(windows.size(), 1u);
    const PLAT_WindowRecord& w = windows[0];
    EXPECT_EQ(w.ex_style, 0u);
    EXPECT_STREQ(w.class_name, "cname");
    EXPECT_STREQ(w.title, "cname");
    EXPECT_EQ(w.style, WS_POPUP);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    EXPECT_EQ(w.menu, nullptr);
    EXPECT_EQ(w.instance, instance);
    EXPECT_EQ(w.param, nullptr);
    EXPECT_EQ(w.show_command, SW_SHOW) << "the show command WinMain was given";
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(w.focused);
    EXPECT_EQ(FAKE_CallCount("UpdateWindow"), 1u);
}

// GetMessageA answers -1 on an error, which is neither a message nor WM_QUIT. A loop that stopped
// on it would end with one frame instead of three.
TEST_F(Shell, ErrorFromGetMessageDoesNotEndTheLoop) {
    FAKE_ActivateAt(FAKE_Now(), true);
    FAKE_PostAt(FAKE_AfterFlip(1), WM_KEYDOWN, 'A', 0);
    FAKE_FailCall("GetMessageA", 0);  // its first call answers -1
    FAKE_PostAt(FAKE_AfterFlip(3), WM_KEYDOWN, VK_ESCAPE, 0);

    EXPECT_EQ(Run(), 0);

    // 'A' refused, 'A' again, ESC, its WM_CLOSE, WM_QUIT.
    EXPECT_EQ(FAKE_CallCount("GetMessageA"), 5u);
    EXPECT_EQ(FAKE_FrameCount(), 3u);
}

TEST_F(Shell, EveryRunStartsInactive) {
    FAKE_ActivateAt(FAKE_Now(), true);
    FAKE_PostAt(FAKE_AfterFlip(1), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(FAKE_FrameCount(), 1u);

    // A second run in the same process, as a fresh process would start: nothing activates it.
    TearDown();
    SetUp();
    // The active state of the first run must not carry over: still inactive, the second one waits
    // with nothing scheduled to wake it.
    EXPECT_EQ(Run(), FAKE_STARVED_EXIT);
    EXPECT_EQ(FAKE_FrameCount(), 0u);
}

TEST_F(Shell, ARunAgainInTheSameProcessStartsWithTheTextOffOnTheSameFramebuffer) {
    FAKE_ActivateAt(FAKE_Now(), true);
    FAKE_PostAt(FAKE_AfterFlip(1), WM_KEYDOWN, VK_SPACE, 0);
    FAKE_PostAt(FAKE_AfterFlip(2), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_EQ(Run(), 0);
    ASSERT_FALSE(FAKE_Texts().empty());
    const std::uint8_t* first = Framebuffer;

    // As the page restarts it: the layer reset, the process and its Framebuffer kept.
    FAKE_Reset();
    FAKE_KeepFrames(16);
    FAKE_ActivateAt(FAKE_Now(), true);
    FAKE_PostAt(FAKE_AfterFlip(2), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Run(), 0);
    // The first block is still allocated when the second run starts, so the same address shows
    // that it was reused.
    EXPECT_EQ(Framebuffer, first);
    EXPECT_EQ(FAKE_FrameCount(), 2u);
    EXPECT_TRUE(FAKE_Texts().empty());
    EXPECT_EQ(FpsDisplay, 0);
}

TEST_F(Shell, NothingIsRenderedBeforeActivation) {
    FAKE_PostAt(FAKE_Now(), WM_KEYDOWN, 'A', 0);
    // Activation comes only when the loop blocks, so the 'A' posted before it has to be taken
    // without drawing a frame.
    FAKE_ActivateAt(FAKE_OnWait(), true);
    FAKE_PostAt(FAKE_AfterFlip(2), WM_KEYDOWN, VK_ESCAPE, 0);

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(FAKE_WaitCount(), 1u);
    ASSERT_EQ(FAKE_FrameCount(), 2u);
    // The time spent inactive does not advance the roll: the first frame is still at 9.
    EXPECT_EQ(FAKE_Frame(0), Rolled(9));
}

TEST_F(Shell, DeactivationStopsRenderingAndWaitsUntilActivatedAgain) {
    FAKE_ActivateAt(FAKE_Now(), true);
    FAKE_ActivateAt(FAKE_AfterFlip(2), false);
    // Frames 0 and 1 are rolled by 9 and 10; the block that follows brings the activation, and
    // frames 2 and 3 go on with 11 and 12.
    FAKE_ActivateAt(FAKE_OnWait(), true);
    FAKE_PostAt(FAKE_AfterFlip(4), WM_KEYDOWN, VK_ESCAPE, 0);

    EXPECT_EQ(Run(), 0);

    // One block while inactive, no frames during it, and the roll carries on where it stopped.
    EXPECT_EQ(FAKE_WaitCount(), 1u);
    ASSERT_EQ(FAKE_FrameCount(), 4u);
    EXPECT_EQ(FAKE_Frame(2), Rolled(11));
    EXPECT_EQ(FAKE_Frame(3), Rolled(12));
}

TEST_F(Shell, InactiveRunWithNothingToDoBlocksInsteadOfSpinning) {
    EXPECT_EQ(Run(), FAKE_STARVED_EXIT);
    EXPECT_EQ(FAKE_FrameCount(), 0u);
    EXPECT_EQ(FAKE_WaitCount(), 1u);
}

TEST_F(Shell, SpaceTogglesTheFrameRateTextOnEveryKeyDown) {
    FAKE_ActivateAt(FAKE_Now(), true);
    FAKE_PostAt(FAKE_AfterFlip(1), WM_KEYDOWN, VK_SPACE, 0);
    FAKE_PostAt(FAKE_AfterFlip(3), WM_KEYDOWN, VK_SPACE, 0);
    // Auto-repeat: three key-downs in a row leave the text on.
    FAKE_PostAt(FAKE_AfterFlip(4), WM_KEYDOWN, VK_SPACE, 0);
    FAKE_PostAt(FAKE_AfterFlip(4), WM_KEYDOWN, VK_SPACE, 0);
    FAKE_PostAt(FAKE_AfterFlip(4), WM_KEYDOWN, VK_SPACE, 0);
    FAKE_PostAt(FAKE_AfterFlip(6), WM_KEYDOWN, VK_ESCAPE, 0);

    EXPECT_EQ(Run(), 0);

    std::vector<std::size_t> text_frames;
    for (const FAKE_Text& t : FAKE_Texts()) {
        text_frames.push_back(t.frame);
    }
    // Frames count from 0. On after the first flip gives 1 and 2, off after the third leaves 3
    // bare, and three toggles after the fourth end on, giving 4 and 5.
    EXPECT_EQ(text_frames, (std::vector<std::size_t>{1, 2, 4, 5}));
    EXPECT_EQ(FpsDisplay, 1);
}

TEST_F(Shell, OtherKeysDoNothing) {
    FAKE_ActivateAt(FAKE_Now(), true);
    for (WPARAM key : {WPARAM{'A'}, WPARAM{'0'}, WPARAM{0x0D}, WPARAM{0}, WPARAM{0x70}}) {
        FAKE_PostAt(FAKE_AfterFlip(1), WM_KEYDOWN, key, 0);
    }
    FAKE_PostAt(FAKE_AfterFlip(3), WM_KEYDOWN, VK_ESCAPE, 0);

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(FAKE_FrameCount(), 3u);
    EXPECT_TRUE(FAKE_Texts().empty());
}

TEST_F(Shell, CloseRequestEndsTheRunLikeEscape) {
    FAKE_ActivateAt(FAKE_Now(), true);
    FAKE_PostAt(FAKE_AfterFlip(1), WM_CLOSE, 0, 0);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(FAKE_FrameCount(), 1u);
}

TEST_F(Shell, ActivationKeepsScreenSaverAndMonitorPowerOff) {
    FAKE_ActivateAt(FAKE_Now(), true);
    FAKE_PostAt(FAKE_AfterFlip(1), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(FAKE_ScreenSaverAllowed());
    EXPECT_FALSE(FAKE_MonitorPowerAllowed());
}

// The procedure on its own, on the window WIN_Init made.
class Procedure : public Shell {
  protected:
    void SetUp() override {
        // The base goes first: its reset of the backend has to come before the window is made.
        Shell::SetUp();
        ASSERT_EQ(WIN_Init(nullptr, SW_SHOWDEFAULT), 1);
        hwnd = PLAT_MainWindow();
        ASSERT_NE(hwnd, nullptr);
    }
    HWND hwnd = nullptr;
};

TEST_F(Procedure, ScreenSaverAndMonitorPowerRequestsAreSwallowed) {
    for (WPARAM command : {SC_SCREENSAVE, SC_MONITORPOWER}) {
        // Compared before and after, since making the window may already have reached the default
        // procedure.
        unsigned defaults = FAKE_CallCount("DefWindowProcA");
        EXPECT_EQ(WIN_WndProc(hwnd, WM_SYSCOMMAND, command, 0), 0);
        EXPECT_EQ(FAKE_CallCount("DefWindowProcA"), defaults) << command;
    }
}

TEST_F(Procedure, EveryOtherSystemCommandGoesToTheDefault) {
    // The first two are SC_SCREENSAVE and SC_MONITORPOWER plus one: only the exact values are
    // swallowed.
    for (WPARAM command : {WPARAM{0xF141}, WPARAM{0xF171}, WPARAM{0xF060}, WPARAM{0}}) {
        unsigned defaults = FAKE_CallCount("DefWindowProcA");
        WIN_WndProc(hwnd, WM_SYSCOMMAND, command, 0);
        EXPECT_EQ(FAKE_CallCount("DefWindowProcA"), defaults + 1) << command;
    }
}

TEST_F(Procedure, SetCursorHidesThePointerWithoutTheDefault) {
    unsigned defaults = FAKE_CallCount("DefWindowProcA");
    // Answering 1 ends the handling of WM_SETCURSOR; the default would put the class's arrow back.
    EXPECT_EQ(WIN_WndProc(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), 0), 1);
    EXPECT_FALSE(FAKE_CursorVisible());
    EXPECT_EQ(FAKE_CallCount("DefWindowProcA"), defaults);
}

struct StartupFailure {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> boxes;  // text then caption, per box
    // Whether DirectDrawCreateEx is called at all, even if that call is the one that fails.
    bool display_started;
};

TEST_F(Shell, StartupFailureShowsItsBoxesAndEndsWithOne) {
    // In the order start-up reaches them: window, memory, display, picture. A display failure
    // shows two boxes, the specific one first and then the one for DDRAW_Init; a failed allocation
    // shows none.
    const StartupFailure failures[] = {
        {"no class", [] { FAKE_FailCall("RegisterClassA", 0); }, {"WIN_Init", "ERROR"}, false},
        {"no window", [] { FAKE_FailCall("CreateWindowExA", 0); }, {"WIN_Init", "ERROR"}, false},
        {"no memory", [] { fail_framebuffer_malloc = true; }, {}, false},
        {"no device",
         [] { FAKE_FailCall("DirectDrawCreateEx", DDERR_GENERIC); },
         {"Could not create Direct Draw Instance\n", "Error", "DDRAW_Init", "ERROR"},
         true},
        {"no back buffer",
         [] { FAKE_FailCall("GetAttachedSurface", DDERR_GENERIC); },
         {"Could not get the back surface\n", "Error", "DDRAW_Init", "ERROR"},
         true},
        {"no picture", [] { std::remove("image.raw"); }, {"FFX_Init", "ERROR"}, true},
    };
    for (const StartupFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        // The framework has already set the fixture up, so each round undoes that first; the last
        // round is left to the framework's own TearDown.
        TearDown();
        SetUp();
        // Activated, so that the absence of frames comes from the failure and not from an inactive
        // window.
        FAKE_ActivateAt(FAKE_Now(), true);
        // After SetUp, which would otherwise undo the arrangement by resetting the backend or
        // writing the picture again.
        failure.arrange();

        EXPECT_EQ(Run(), 1);

        std::vector<std::string> boxes;
        for (const FAKE_Box& box : FAKE_Boxes()) {
            boxes.push_back(box.text);
            boxes.push_back(box.caption);
            if (box.caption == "ERROR") {
                EXPECT_EQ(box.owner, nullptr);
                EXPECT_EQ(box.type, MB_OK | MB_ICONWARNING);
            }
        }
        EXPECT_EQ(boxes, failure.boxes);
        EXPECT_EQ(FAKE_CallCount("DirectDrawCreateEx") != 0, failure.display_started);
        // With no clock read, no frame and no wait, the run ended before its loop did any work.
        EXPECT_EQ(FAKE_CallCount("timeGetTime"), 0u);
        EXPECT_EQ(FAKE_FrameCount(), 0u);
        EXPECT_EQ(FAKE_WaitCount(), 0u);
        EXPECT_FALSE(fail_framebuffer_malloc);
    }
}

}  // namespace
