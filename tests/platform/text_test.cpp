// Text on a surface's device context: glyph pixels, colours, background modes and clipping.
#include <algorithm>

#include "platform/text.h"
#include "tests/platform/fixture.h"

namespace {

// Draws text through a surface's device context and compares every visible pixel with a picture
// worked out separately in Expected. SetUp paints the back buffer in BACKGROUND, Draw writes on
// it, and Pixels and PaddingUntouched then read the visible part and the row padding under locks
// of their own. The last two tests look at the fake's list of drawn texts instead, and at calls
// that must leave neither a record nor a pixel.
constexpr DWORD WIDTH = 96;
constexpr DWORD HEIGHT = 24;
// Comes to 96 * 4 + 32 = 416 bytes a row.
constexpr LONG PITCH = WIDTH * 4 + 32;  // padding after each row must never be written
constexpr std::uint32_t BACKGROUND = 0x00123456;

class TextTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Must come before MakeChain, which builds the chain at the pitch then in force.
        FAKE_SetPitch(PITCH);
        MakeChain(WIDTH, HEIGHT);
        // Fill writes visible pixels only, so the padding keeps FAKE_FILL_BYTE, the value
        // PaddingUntouched looks for.
        Fill(back, BACKGROUND);
    }

    // Draws text at (x, y) on the back buffer with the given mode and colour.
    BOOL Draw(int x, int y, const char* text, int mode, COLORREF color) {
        HDC hdc = nullptr;
        EXPECT_EQ(back->GetDC(&hdc), DD_OK);
        SetBkMode(hdc, mode);
        SetTextColor(hdc, color);
        BOOL drawn = TextOutA(hdc, x, y, text, static_cast<int>(std::strlen(text)));
        // The context holds the surface like a lock, so it is released here even when drawing
        // failed; otherwise the Lock in Pixels would be refused.
        EXPECT_EQ(back->ReleaseDC(hdc), DD_OK);
        return drawn;
    }

    // Pixels of the back buffer's visible rows, packed.
    std::vector<std::uint32_t> Pixels() {
        DDSURFACEDESC2 desc = Lock(back);
        std::vector<std::uint32_t> pixels(WIDTH * HEIGHT);
        for (DWORD y = 0; y < HEIGHT; ++y) {
            // Copies 384 of each row's 416 bytes, so the result has no gaps and can be compared
            // directly with Expected.
            std::memcpy(&pixels[y * WIDTH], static_cast<BYTE*>(desc.lpSurface) + y * PITCH,
                        WIDTH * 4);
        }
        back->Unlock(nullptr);
        return pixels;
    }

    bool PaddingUntouched() {
        DDSURFACEDESC2 desc = Lock(back);
        bool untouched = true;
        for (DWORD y = 0; y < HEIGHT; ++y) {
            const BYTE* row = static_cast<BYTE*>(desc.lpSurface) + y * PITCH;
            untouched &= std::all_of(row + WIDTH * 4, row + PITCH,
                                     [](BYTE b) { return b == FAKE_FILL_BYTE; });
        }
        back->Unlock(nullptr);
        return untouched;
    }

    // What the back buffer must hold after Draw on the background: the scripted backend's
    // glyphs in the ink word, the rest of each cell white when opaque, clipped to the surface.
    static std::vector<std::uint32_t> Expected(int x, int y, const char* text, int mode,
                                               std::uint32_t ink) {
        std::vector<std::uint32_t> pixels(WIDTH * HEIGHT, BACKGROUND);
        const int width = static_cast<int>(std::strlen(text)) * FAKE_GLYPH_WIDTH;
        for (int row = 0; row < FAKE_GLYPH_HEIGHT; ++row) {
            for (int col = 0; col < width; ++col) {
                const int px = x + col;
                const int py = y + row;
                // Clips each pixel before the index is formed. Without the test on px, a column of
                // -1 would land on the last pixel of the row above.
                if (px < 0 || py < 0 || px >= static_cast<int>(WIDTH) ||
                    py >= static_cast<int>(HEIGHT)) {
                    continue;
                }
                std::uint32_t& p = pixels[py * WIDTH + px];
                // The quotient picks the character and the remainder the column inside its glyph:
                // if glyphs were 8 wide, column 19 would be column 3 of character 2.
                if (FAKE_GlyphCovers(text[col / FAKE_GLYPH_WIDTH], col % FAKE_GLYPH_WIDTH, row)) {
                    p = ink;
                } else if (mode == OPAQUE) {
                    p = 0x00FFFFFF;
                }
            }
        }
        return pixels;
    }

    int Changed(const std::vector<std::uint32_t>& pixels) {
        return static_cast<int>(std::count_if(pixels.begin(), pixels.end(),
                                              [](std::uint32_t p) { return p != BACKGROUND; }));
    }
};

TEST_F(TextTest, GlyphsTakeTheTextColourAndOpaqueFillsTheirBoxWithWhite) {
    // A COLORREF has red in its lowest byte, a pixel word has blue there, so the outer bytes trade
    // places: 0x00336699 becomes 0x00996633.
    const struct {
        COLORREF color;
        std::uint32_t word;
        int mode;
    } cases[] = {
        {0x000000FF, 0x00FF0000, TRANSPARENT},                                         // red
        {0x0000FF00, 0x0000FF00, TRANSPARENT}, {0x00FF0000, 0x000000FF, TRANSPARENT},  // blue
        {0xFFFFFFFF, 0x00FFFFFF, TRANSPARENT},  // top byte ignored: white
        {0x00000000, 0x00000000, OPAQUE},      {0x00336699, 0x00996633, OPAQUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.color << " mode " << c.mode);
        // Earlier cases leave their pixels behind, so each one starts from a fresh background.
        Fill(back, BACKGROUND);
        ASSERT_TRUE(Draw(4, 2, "Hg 1", c.mode, c.color));
        EXPECT_EQ(Pixels(), Expected(4, 2, "Hg 1", c.mode, c.word));
        EXPECT_TRUE(PaddingUntouched());
    }
}

TEST_F(TextTest, TextIsClippedAtEveryEdge) {
    // The first four cases straddle a corner and keep some pixels. The others lie wholly outside,
    // up to coordinates of 1 << 30, which must not wrap round into view.
    const struct {
        int x, y;
        bool shows;
    } cases[] = {
        {-9, -7, true},
        {static_cast<int>(WIDTH) - 12, static_cast<int>(HEIGHT) - 9, true},
        {-5, static_cast<int>(HEIGHT) - 5, true},
        {static_cast<int>(WIDTH) - 5, -10, true},
        {static_cast<int>(WIDTH), 0, false},
        {-1000, 0, false},
        {0, -1000, false},
        {1 << 30, 1 << 30, false},
        {-(1 << 30), -(1 << 30), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        Fill(back, BACKGROUND);
        // Text that is clipped away completely still counts as drawn, so the call returns true in
        // every case.
        ASSERT_TRUE(Draw(c.x, c.y, "WWWWWW", OPAQUE, 0x000000FF));
        const std::vector<std::uint32_t> pixels = Pixels();
        // Checked apart from Expected, so that two blank pictures cannot agree by mistake. Opaque
        // mode makes each visible pixel of the box red or white, both different from BACKGROUND.
        EXPECT_EQ(Changed(pixels) > 0, c.shows);
        EXPECT_EQ(pixels, Expected(c.x, c.y, "WWWWWW", OPAQUE, 0x00FF0000));
        EXPECT_TRUE(PaddingUntouched());
    }
}

TEST_F(TextTest, DrawnTextIsRecordedWithItsSettings) {
    HDC hdc = nullptr;
    ASSERT_EQ(back->GetDC(&hdc), DD_OK);
    // Both setters return the previous value, which shows the defaults of a new context: opaque
    // mode and black text.
    EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(hdc, 0xFFFFFFFF), 0u);
    EXPECT_TRUE(TextOutA(hdc, 3, 5, "12.5 fps", 4));  // only the first c characters
    EXPECT_TRUE(TextOutA(hdc, 0, 0, "", 0));
    back->ReleaseDC(hdc);
    primary->Flip(nullptr, 0);
    Draw(0, 0, "x", OPAQUE, 0);

    // The empty string is recorded too, so the text drawn after the flip is at index 2.
    ASSERT_EQ(FAKE_Texts().size(), 3u);
    const FAKE_Text& t = FAKE_Texts()[0];
    EXPECT_EQ(t.text, "12.5");
    EXPECT_EQ(t.x, 3);
    EXPECT_EQ(t.y, 5);
    // The record keeps the colour as it was passed, top byte included, although the pixels ignore
    // that byte.
    EXPECT_EQ(t.color, 0xFFFFFFFFu);
    EXPECT_EQ(t.bk_mode, TRANSPARENT);
    EXPECT_EQ(t.frame, 0u);
    // Texts carry the number of the frame being drawn: 0 before the flip, 1 after it.
    EXPECT_EQ(FAKE_Texts()[2].frame, 1u);
}

TEST_F(TextTest, DeadOrBadContextsDrawNothing) {
    HDC hdc = nullptr;
    ASSERT_EQ(back->GetDC(&hdc), DD_OK);
    // 3 is neither TRANSPARENT nor OPAQUE, and 0 is the failure value.
    EXPECT_EQ(SetBkMode(hdc, 3), 0);
    EXPECT_FALSE(TextOutA(hdc, 0, 0, "x", -1));
    EXPECT_FALSE(TextOutA(hdc, 0, 0, nullptr, 1));
    // Aimed at the next call; the two refused ones above may already be in the count.
    FAKE_FailCall("TextOutA", DDERR_GENERIC, FAKE_CallCount("TextOutA") + 1);
    EXPECT_FALSE(TextOutA(hdc, 0, 0, "x", 1));
    back->ReleaseDC(hdc);

    EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), 0);
    // Failure needs CLR_INVALID here, because 0 is also a proper previous colour, black.
    EXPECT_EQ(SetTextColor(hdc, 0), CLR_INVALID);
    EXPECT_FALSE(TextOutA(hdc, 0, 0, "x", 1));
    EXPECT_FALSE(TextOutA(nullptr, 0, 0, "x", 1));
    // Neither refused nor faulted calls leave a record, so the list holds only text that was
    // really drawn.
    EXPECT_TRUE(FAKE_Texts().empty());
    EXPECT_EQ(Changed(Pixels()), 0);
}

}  // namespace
