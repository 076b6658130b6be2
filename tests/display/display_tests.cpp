// Tests of the display on the scripted backend: start-up steps, presentation at any pitch,
// flips, lost surfaces and the frame-rate overlay.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "platform/backend.h"
#include "platform/fake/fake.h"
#include "platform/surfaces.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shell/shell.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// 640 * 4 = 2,560 bytes, the smallest pitch that can hold a row.
constexpr int ROW_BYTES = WIDTH * 4;
constexpr std::size_t FRAME_BYTES = std::size_t{ROW_BYTES} * HEIGHT;

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Gives each test a reset fake backend, a window and a known picture that Framebuffer points into.
// Tests may rewrite the picture in place but must not resize it, or Framebuffer would point at
// freed memory.
class Display : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears what an earlier test or case recorded or scripted. FpsDisplay belongs to the
        // display, not the fake, so it is set back separately.
        FAKE_Reset();
        FpsDisplay = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = "display-test";
        ASSERT_NE(RegisterClassA(&wc), 0);
        hwnd = CreateWindowExA(0, "display-test", "", WS_POPUP, 0, 0, WIDTH, HEIGHT, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        picture.resize(FRAME_BYTES);
        for (std::size_t i = 0; i < picture.size(); ++i) {
            // A row is 2,560 bytes, a multiple of 256, so i * 7 alone would give the same bytes in
            // each row. Adding the row number shifts them: column 0 holds 0 in row 0 and 1 in row
            // 1, so a row copied to its neighbour's place is noticed.
            picture[i] = static_cast<std::uint8_t>(i * 7 + i / ROW_BYTES);
        }
        Framebuffer = picture.data();
    }
    // Tests with several cases call this and SetUp by hand between cases, and the framework calls
    // it once more at the end, so it has to bear being repeated.
    void TearDown() override {
        Framebuffer = nullptr;
        FAKE_Reset();
    }

    void Init() { ASSERT_EQ(DDRAW_Init(WIDTH, HEIGHT, 32, hwnd), 1); }

    // One whole frame: the present fills the back buffer from Framebuffer, and the flip puts it on
    // screen. Tests that look between the two steps call them separately.
    void Frame() {
        DDRAW_Present();
        DDRAW_Flip();
    }

    std::vector<std::uint32_t> PictureWords() const {
        std::vector<std::uint32_t> words(FRAME_BYTES / 4);
        // Copies the bytes as they lie in memory, giving words that can be compared with the
        // fake's frames.
        std::memcpy(words.data(), picture.data(), FRAME_BYTES);
        return words;
    }

    // The back buffer's bytes, rows at the given pitch, read through the display's own lock.
    std::vector<std::uint8_t> BackBuffer(int pitch) {
        auto* memory = static_cast<std::uint8_t*>(DDRAW_Lock());
        EXPECT_NE(memory, nullptr);
        // Copied while the lock is held, because the pointer must not be used after the unlock.
        // This lock counts in the fake's totals too, so read those before calling this.
        std::vector<std::uint8_t> bytes(memory, memory + std::size_t(pitch) * HEIGHT);
        DDRAW_Unlock();
        return bytes;
    }

    HWND hwnd = nullptr;
    std::vector<std::uint8_t> picture;
};

struct InitStep {
    const char* call;
    const char* text;
};

TEST_F(Display, EachFailedStartupStepShowsItsBoxAndStops) {
    // Listed in the order start-up makes the calls; the check that later steps were not reached
    // depends on it.
    const InitStep steps[] = {
        {"DirectDrawCreateEx", "Could not create Direct Draw Instance\n"},
        {"SetCooperativeLevel", "Could not take control of the screen\n"},
        {"SetDisplayMode", "Video mode not found\n"},
        {"CreateSurface", "Could not create the primary surface\n"},
        {"GetAttachedSurface", "Could not get the back surface\n"},
    };
    for (std::size_t failing = 0; failing < std::size(steps); ++failing) {
        SCOPED_TRACE(steps[failing].call);
        // A fresh fake for each case, so the box and call counts below belong to this failure
        // alone.
        TearDown();
        SetUp();
        FAKE_FailCall(steps[failing].call, DDERR_GENERIC);

        EXPECT_EQ(DDRAW_Init(WIDTH, HEIGHT, 32, hwnd), 0);

        ASSERT_EQ(FAKE_Boxes().size(), 1u);
        EXPECT_EQ(FAKE_Boxes()[0].owner, hwnd);
        EXPECT_EQ(FAKE_Boxes()[0].text, steps[failing].text);
        EXPECT_EQ(FAKE_Boxes()[0].caption, "Error");
        EXPECT_EQ(FAKE_Boxes()[0].type, MB_OK);
        // With SetDisplayMode failing, for instance, CreateSurface and GetAttachedSurface must
        // both still be at zero calls.
        for (std::size_t later = failing + 1; later < std::size(steps); ++later) {
            EXPECT_EQ(FAKE_CallCount(steps[later].call), 0u) << steps[later].call;
        }
        // A successful start-up reads the clock once, for the frame rate's starting point; a
        // failed one must not get that far.
        EXPECT_EQ(FAKE_CallCount("GetTickCount"), 0u);
    }
}

// Nothing is scripted to fail here: the fake itself refuses 16 bits, and the box is the same as
// for a failed SetDisplayMode.
TEST_F(Display, ModeTheDeviceCannotShowIsReportedAsSuch) {
    EXPECT_EQ(DDRAW_Init(WIDTH, HEIGHT, 16, hwnd), 0);
    ASSERT_EQ(FAKE_Boxes().size(), 1u);
    EXPECT_EQ(FAKE_Boxes()[0].text, "Video mode not found\n");
}

TEST_F(Display, SuccessfulStartupShowsNothingAndPresentsTheFramebuffer) {
    Init();
    EXPECT_TRUE(FAKE_Boxes().empty());
    ASSERT_EQ(FAKE_CooperativeLevels().size(), 1u);
    EXPECT_EQ(FAKE_CooperativeLevels()[0].hwnd, hwnd);
    // 0x01 + 0x10 + 0x40.
    EXPECT_EQ(FAKE_CooperativeLevels()[0].flags, 0x51u) << "full screen, exclusive, mode X";
    Frame();
    ASSERT_EQ(FAKE_FrameCount(), 1u);
    EXPECT_EQ(FAKE_Frame(0), PictureWords());
    EXPECT_EQ(FAKE_LockBalance(), 0);
}

TEST_F(Display, WidePitchPutsRowsOnPitchBoundariesAndLeavesTheGapsAlone) {
    // 2,560 + 136 = 2,696, so row 1 starts at byte 2,696 of the back buffer but at byte 2,560 of
    // the picture.
    constexpr int PITCH = ROW_BYTES + 136;
    FAKE_SetPitch(PITCH);
    Init();
    EXPECT_EQ(DDRAW_GetPitch(), PITCH);

    // Presented without a flip, so that the buffer just written can still be read through the
    // lock.
    DDRAW_Present();
    EXPECT_EQ(FAKE_LockBalance(), 0);
    std::vector<std::uint8_t> back = BackBuffer(PITCH);
    for (int row = 0; row < HEIGHT; ++row) {
        const std::uint8_t* line = back.data() + std::size_t(row) * PITCH;
        ASSERT_EQ(std::memcmp(line, picture.data() + std::size_t(row) * ROW_BYTES, ROW_BYTES), 0)
            << "row " << row;
        // The 136 bytes after each row must keep the fake's fill value: a copy that ran past the
        // row would show here.
        for (int gap = ROW_BYTES; gap < PITCH; ++gap) {
            ASSERT_EQ(line[gap], FAKE_FILL_BYTE) << "row " << row << " byte " << gap;
        }
    }
    DDRAW_Flip();
    EXPECT_EQ(FAKE_Frame(0), PictureWords());
}

TEST_F(Display, PitchBelowARowSkipsTheFrameAndUnlocks) {
    struct Case {
        LONG pitch;
        bool pitch_lock_fails;
    };
    // Zero, far too small, one pixel short (2,556), negative, and lastly a good pitch whose lock
    // fails. All must leave the back buffer untouched.
    const Case cases[] = {
        {0, false}, {4, false}, {ROW_BYTES - 4, false}, {-ROW_BYTES, false}, {ROW_BYTES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pitch " << c.pitch << " lock fails " << c.pitch_lock_fails);
        TearDown();
        SetUp();
        FAKE_SetPitch(c.pitch);
        Init();
        if (c.pitch_lock_fails) {
            // Counted from the locks made so far, so it hits the next one, with which the present
            // asks for the pitch.
            FAKE_FailCall("Lock", DDERR_SURFACEBUSY, FAKE_CallCount("Lock") + 1);
        }
        DDRAW_Present();
        EXPECT_EQ(FAKE_LockBalance(), 0);
        std::vector<std::uint8_t> back = BackBuffer(ROW_BYTES);
        EXPECT_EQ(back, std::vector<std::uint8_t>(FRAME_BYTES, FAKE_FILL_BYTE));
    }
}

// A present locks twice, first for the pitch and then to copy. With the second lock failing there
// are two more locks but a single unlock, the pitch's; an unlock for the failed lock would make it
// two.
TEST_F(Display, FrameLockThatFailsCopiesAndUnlocksNothing) {
    Init();
    unsigned locks = FAKE_CallCount("Lock");
    FAKE_FailCall("Lock", DDERR_SURFACEBUSY, locks + 2);  // the frame's lock, after the pitch's
    DDRAW_Present();
    EXPECT_EQ(FAKE_CallCount("Lock"), locks + 2);
    EXPECT_EQ(FAKE_CallCount("Unlock"), 1u);
    EXPECT_EQ(FAKE_LockBalance(), 0);
    EXPECT_EQ(BackBuffer(ROW_BYTES), std::vector<std::uint8_t>(FRAME_BYTES, FAKE_FILL_BYTE));
}

TEST_F(Display, FlipRetriesWhileStillDrawingAndStopsOnOtherErrors) {
    Init();
    // Calls 1 to 3 fail and the fourth succeeds: four calls, one frame.
    FAKE_FailCall("Flip", DDERR_WASSTILLDRAWING, 1, 3);
    Frame();
    EXPECT_EQ(FAKE_CallCount("Flip"), 4u);
    EXPECT_EQ(FAKE_FrameCount(), 1u);

    // The fifth call fails with another error, so it is not repeated and the frame count stays at
    // 1. The next frame flips normally.
    FAKE_FailCall("Flip", DDERR_GENERIC, 5, 1);
    Frame();
    EXPECT_EQ(FAKE_CallCount("Flip"), 5u);
    EXPECT_EQ(FAKE_FrameCount(), 1u);

    Frame();
    EXPECT_EQ(FAKE_FrameCount(), 2u);
}

// Each picture is filled with a single number, so the frames on screen can be read back as a list.
// Surfaces are lost at three moments: before anything was shown, before a present, and between a
// present and its flip. Frames 1, 4 and 5 are dropped, and frame 3 appears twice, giving 2, 3, 3,
// 6.
TEST_F(Display, LossNeverPutsAnUndrawnOrAnOlderFrameOnScreen) {
    FAKE_KeepFrames(8);
    Init();
    auto draw = [&](std::uint32_t word) {
        for (std::size_t i = 0; i < FRAME_BYTES; i += 4) {
            std::memcpy(picture.data() + i, &word, 4);
        }
    };
    PLAT_LoseSurfaces();  // before anything was shown, found by the present's locks
    draw(1);
    Frame();
    EXPECT_EQ(FAKE_FrameCount(), 0u);
    draw(2);
    Frame();
    draw(3);
    Frame();
    PLAT_LoseSurfaces();  // found by the present's locks: the flip repeats frame 3
    draw(4);
    Frame();
    draw(5);
    DDRAW_Present();
    PLAT_LoseSurfaces();  // found by the flip: frame 5 is not shown
    DDRAW_Flip();
    draw(6);
    Frame();

    // One restore for each of the three losses.
    EXPECT_EQ(FAKE_CallCount("Restore"), 3u);
    EXPECT_EQ(FAKE_LockBalance(), 0);
    std::vector<std::uint32_t> shown;
    for (std::size_t i = 0; i < FAKE_FrameCount(); ++i) {
        const std::vector<std::uint32_t> frame = FAKE_Frame(i);
        // A frame must be one number throughout, so a partly drawn one fails here.
        ASSERT_EQ(frame, std::vector<std::uint32_t>(frame.size(), frame.at(0))) << "frame " << i;
        shown.push_back(frame[0]);
    }
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{2, 3, 3, 6}));
}

TEST_F(Display, ToggleTwiceLeavesTheFlagAsItWas) {
    EXPECT_EQ(FpsDisplay, 0);
    DDRAW_ToggleFpsDisplay();
    EXPECT_EQ(FpsDisplay, 1);
    DDRAW_ToggleFpsDisplay();
    EXPECT_EQ(FpsDisplay, 0);
}

// The overlay, with the tick count held still and moved by hand.
class Overlay : public Display {
  protected:
    void Start(DWORD tick) {
        // Set before Init, which reads the clock as the start of the first measurement.
        FAKE_SetTickCount(tick, 0);
        Init();
        FpsDisplay = 1;
    }
    // All these flips see the same tick. They are made without a present, as the flip alone counts
    // the frame and draws the text.
    void FlipsAt(DWORD tick, int flips) {
        FAKE_SetTickCount(tick, 0);
        for (int i = 0; i < flips; ++i) {
            DDRAW_Flip();
        }
    }
    std::string LastText() const { return FAKE_Texts().empty() ? "" : FAKE_Texts().back().text; }
};

TEST_F(Overlay, TextIsWhiteTransparentAtTheCornerOnEveryFrame) {
    Start(1000);
    // Just 500 ms after the start, too soon to measure, so the text stays at 0.0.
    FlipsAt(1500, 10);
    ASSERT_EQ(FAKE_Texts().size(), 10u);
    for (std::size_t i = 0; i < FAKE_Texts().size(); ++i) {
        const FAKE_Text& t = FAKE_Texts()[i];
        EXPECT_EQ(t.text, "0.0 fps");
        EXPECT_EQ(t.x, 0);
        EXPECT_EQ(t.y, 0);
        EXPECT_EQ(t.color, 0x00FFFFFFu);
        EXPECT_EQ(t.bk_mode, TRANSPARENT);
        // Text i was drawn when i frames had been shown, that is, before its own flip.
        EXPECT_EQ(t.frame, i);
    }
    EXPECT_EQ(FAKE_CallCount("GetTickCount"), 1u + 10u);  // the start, then one test per frame
    EXPECT_EQ(FAKE_LockBalance(), 0);
}

TEST_F(Overlay, TextLandsOnThePresentedPictureBeforeTheFlip) {
    Start(1000);
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    ASSERT_EQ(FAKE_Texts().size(), 3u);
    std::vector<std::uint32_t> expected = PictureWords();
    const std::string text = LastText();
    for (int row = 0; row < FAKE_GLYPH_HEIGHT; ++row) {
        for (int col = 0; col < static_cast<int>(text.size()) * FAKE_GLYPH_WIDTH; ++col) {
            // The column divided by the glyph width picks the character, and the remainder picks
            // the column within it.
            if (FAKE_GlyphCovers(text[col / FAKE_GLYPH_WIDTH], col % FAKE_GLYPH_WIDTH, row)) {
                expected[row * WIDTH + col] = 0x00FFFFFF;
            }
        }
    }
    // The third frame must hold the picture with one layer of text, and nothing else changed.
    EXPECT_EQ(FAKE_Frame(2), expected);
}

TEST_F(Overlay, MeasuresOnlyAfterMoreThanASecond) {
    struct Case {
        int frames;
        DWORD elapsed;
        const char* text;
    };
    // The figure is frames * 1000 / elapsed: 120 * 1000 / 2000 = 60.0, and 7 * 1000 / 1001 = 6.99,
    // shown as 7.0. Exactly 1,000 ms is not yet enough. That case stands first, before any other
    // has measured a figure.
    const Case cases[] = {
        {50, 1000, "0.0 fps"},
        {120, 2000, "60.0 fps"},
        {7, 1001, "7.0 fps"},
        {1, 3000, "0.3 fps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TearDown();
        SetUp();
        Start(40000);
        // All frames but one pass with no time gone; the last flip, after the wait, counts itself
        // and measures.
        FlipsAt(40000, c.frames - 1);
        FlipsAt(40000 + c.elapsed, 1);
        EXPECT_EQ(LastText(), c.text);
    }
}

TEST_F(Overlay, FigureStaysUntilTheNextMeasurement) {
    Start(0);
    FlipsAt(0, 119);
    FlipsAt(2000, 1);
    // 500 ms after the measurement at 2000: these 30 frames are counted, but the old figure stays.
    // Count and start time both begin again at each measurement.
    FlipsAt(2500, 30);
    EXPECT_EQ(LastText(), "60.0 fps");
    FlipsAt(3001, 1);  // 31 frames over 1,001 ms
    EXPECT_EQ(LastText(), "31.0 fps");
}

TEST_F(Overlay, TickCountWrapNeitherRemeasuresNorDividesByZero) {
    Start(0xFFFFFFF0u);
    FlipsAt(0xFFFFFFF0u, 3);
    // The figure from before any measurement: 0.0 in a fresh process.
    const std::string before = LastText();
    FlipsAt(0x00000010u, 2);  // 32 ms later, past the wrap
    EXPECT_EQ(LastText(), before);
    // The tick is now 985, yet the unsigned difference from the start is 1,001 ms. 3 + 2 + 1 = 6
    // frames, and 6 * 1000 / 1001 rounds to 6.0.
    FlipsAt(0xFFFFFFF0u + 1001u, 1);
    EXPECT_EQ(LastText(), "6.0 fps");
}

TEST_F(Overlay, TextOffCountsFramesWithoutReadingTheClock) {
    Start(0);
    FpsDisplay = 0;
    FlipsAt(0, 200);
    EXPECT_TRUE(FAKE_Texts().empty());
    // The one read is from start-up; the 200 flips add none.
    EXPECT_EQ(FAKE_CallCount("GetTickCount"), 1u);
    // Switched on later, the first figure averages over the whole time since the start.
    FpsDisplay = 1;
    // 200 uncounted-looking frames plus this one make 201 over 3 seconds: 67.0.
    FlipsAt(3000, 1);
    EXPECT_EQ(LastText(), "67.0 fps");
}

TEST_F(Overlay, FailedDeviceContextSkipsTheTextButKeepsTheMeasurement) {
    Start(0);
    FlipsAt(0, 119);
    // Fails the device context of the very flip that measures.
    FAKE_FailCall("GetDC", DDERR_GENERIC, FAKE_CallCount("GetDC") + 1);
    std::size_t texts = FAKE_Texts().size();
    FlipsAt(2000, 1);
    EXPECT_EQ(FAKE_Texts().size(), texts);
    // No time has passed since, so this flip shows what the failed one measured: 120 frames in 2
    // seconds. Had that been lost, this flip would measure 121 frames and show 60.5.
    FlipsAt(2000, 1);
    EXPECT_EQ(LastText(), "60.0 fps");
}

}  // namespace
