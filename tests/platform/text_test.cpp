// Text on a surface's device context: glyph pixels, colours, background modes and clipping.
#include <algorithm>

#include "platform/text.h"
#include "tests/platform/fixture.h"

namespace {

constexpr DWORD kWidth = 96;
constexpr DWORD kHeight = 24;
constexpr LONG kPitch = kWidth * 4 + 32;  // padding after each row must never be written
constexpr std::uint32_t kBackground = 0x00123456;

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

class TextTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        FAKE_SetPitch(kPitch);
        MakeChain(kWidth, kHeight);
        Fill(back, kBackground);
    }

    // Draws text at (x, y) on the back buffer with the given mode and colour.
    BOOL Draw(int x, int y, const char* text, int mode, COLORREF color) {
        HDC hdc = nullptr;
        EXPECT_EQ(back->GetDC(&hdc), DD_OK);
        SetBkMode(hdc, mode);
        SetTextColor(hdc, color);
        BOOL drawn = TextOutA(hdc, x, y, text, static_cast<int>(std::strlen(text)));
        EXPECT_EQ(back->ReleaseDC(hdc), DD_OK);
        return drawn;
    }

    // Pixels of the back buffer's visible rows, packed.
    std::vector<std::uint32_t> Pixels() {
        DDSURFACEDESC2 desc = Lock(back);
        std::vector<std::uint32_t> pixels(kWidth * kHeight);
        for (DWORD y = 0; y < kHeight; ++y) {
            std::memcpy(&pixels[y * kWidth], static_cast<BYTE*>(desc.lpSurface) + y * kPitch,
                        kWidth * 4);
        }
        back->Unlock(nullptr);
        return pixels;
    }

    bool PaddingUntouched() {
        DDSURFACEDESC2 desc = Lock(back);
        bool untouched = true;
        for (DWORD y = 0; y < kHeight; ++y) {
            const BYTE* row = static_cast<BYTE*>(desc.lpSurface) + y * kPitch;
            untouched &= std::all_of(row + kWidth * 4, row + kPitch,
                                     [](BYTE b) { return b == FAKE_FILL_BYTE; });
        }
        back->Unlock(nullptr);
        return untouched;
    }

    // Where pixels differ from the background, and how many do.
    Box Changed(const std::vector<std::uint32_t>& pixels) {
        Box box;
        for (int y = 0; y < static_cast<int>(kHeight); ++y) {
            for (int x = 0; x < static_cast<int>(kWidth); ++x) {
                if (pixels[y * kWidth + x] != kBackground) {
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1), box.count + 1};
                }
            }
        }
        return box;
    }
};

TEST_F(TextTest, TransparentTextChangesOnlyGlyphPixelsToTheTextColour) {
    const struct {
        COLORREF color;
        std::uint32_t word;
    } cases[] = {
        {0x000000FF, 0x00FF0000},  // red
        {0x0000FF00, 0x0000FF00},
        {0x00FF0000, 0x000000FF},  // blue
        {0xFFFFFFFF, 0x00FFFFFF},  // top byte ignored: white
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        Fill(back, kBackground);
        ASSERT_TRUE(Draw(4, 2, "Hg", TRANSPARENT, c.color));
        const std::vector<std::uint32_t> pixels = Pixels();
        for (std::uint32_t p : pixels) {
            ASSERT_TRUE(p == kBackground || p == c.word) << std::hex << p;
        }
        const Box box = Changed(pixels);
        EXPECT_GT(box.count, 20);
        EXPECT_GE(box.left, 4);
        EXPECT_LT(box.right, 4 + 24);
        EXPECT_GE(box.top, 2);
        EXPECT_LE(box.bottom, 2 + 18);
        EXPECT_GE(box.bottom - box.top, 10);  // cap height to descender
    }
}

TEST_F(TextTest, OpaqueFillsTheTextBoxWithWhiteBehindTheGlyphs) {
    ASSERT_TRUE(Draw(4, 2, "Hg", OPAQUE, 0x00000000));
    const std::vector<std::uint32_t> pixels = Pixels();
    const Box box = Changed(pixels);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 2);
    EXPECT_GE(box.bottom - box.top, 14);  // the font's line, about 16 pixels
    EXPECT_LE(box.bottom - box.top, 18);
    EXPECT_EQ(box.count, (box.right - box.left) * (box.bottom - box.top));  // a solid box
    const auto black = std::count(pixels.begin(), pixels.end(), 0u);
    const auto white = std::count(pixels.begin(), pixels.end(), 0x00FFFFFFu);
    EXPECT_GT(black, 20);
    EXPECT_EQ(black + white, box.count);
}

TEST_F(TextTest, TextIsClippedAtEveryEdge) {
    const struct {
        int x, y;
        bool shows;
    } cases[] = {
        {-9, -7, true},
        {static_cast<int>(kWidth) - 12, static_cast<int>(kHeight) - 9, true},
        {-5, static_cast<int>(kHeight) - 5, true},
        {static_cast<int>(kWidth) - 5, -10, true},
        {static_cast<int>(kWidth), 0, false},
        {-1000, 0, false},
        {0, -1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        Fill(back, kBackground);
        ASSERT_TRUE(Draw(c.x, c.y, "WWWWWW", OPAQUE, 0x000000FF));
        EXPECT_EQ(Changed(Pixels()).count > 0, c.shows);
        EXPECT_TRUE(PaddingUntouched());
    }
}

TEST_F(TextTest, DrawnTextIsRecordedWithItsSettings) {
    HDC hdc = nullptr;
    ASSERT_EQ(back->GetDC(&hdc), DD_OK);
    EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(hdc, 0xFFFFFFFF), 0u);
    EXPECT_TRUE(TextOutA(hdc, 3, 5, "12.5 fps", 4));  // only the first c characters
    EXPECT_TRUE(TextOutA(hdc, 0, 0, "", 0));
    back->ReleaseDC(hdc);
    primary->Flip(nullptr, 0);
    Draw(0, 0, "x", OPAQUE, 0);

    ASSERT_EQ(FAKE_Texts().size(), 3u);
    const FAKE_Text& t = FAKE_Texts()[0];
    EXPECT_EQ(t.text, "12.5");
    EXPECT_EQ(t.x, 3);
    EXPECT_EQ(t.y, 5);
    EXPECT_EQ(t.color, 0xFFFFFFFFu);
    EXPECT_EQ(t.bk_mode, TRANSPARENT);
    EXPECT_EQ(t.frame, 0u);
    EXPECT_EQ(FAKE_Texts()[2].frame, 1u);
}

TEST_F(TextTest, DeadOrBadContextsDrawNothing) {
    HDC hdc = nullptr;
    ASSERT_EQ(back->GetDC(&hdc), DD_OK);
    EXPECT_EQ(SetBkMode(hdc, 3), 0);
    EXPECT_FALSE(TextOutA(hdc, 0, 0, "x", -1));
    EXPECT_FALSE(TextOutA(hdc, 0, 0, nullptr, 1));
    FAKE_FailCall("TextOutA", DDERR_GENERIC, FAKE_CallCount("TextOutA") + 1);
    EXPECT_FALSE(TextOutA(hdc, 0, 0, "x", 1));
    back->ReleaseDC(hdc);

    EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), 0);
    EXPECT_EQ(SetTextColor(hdc, 0), CLR_INVALID);
    EXPECT_FALSE(TextOutA(hdc, 0, 0, "x", 1));
    EXPECT_FALSE(TextOutA(nullptr, 0, 0, "x", 1));
    EXPECT_TRUE(FAKE_Texts().empty());
    EXPECT_EQ(Changed(Pixels()).count, 0);
}

}  // namespace
