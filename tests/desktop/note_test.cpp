// The note over the shown output: how long it stays, where it goes, what it draws and when it
// draws again, on its own pixels only.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/note.h"
#include "platform/desktop/overlay.h"

namespace {

// Times here are nanoseconds, so a case can stand a single nanosecond before the note's end.
constexpr std::int64_t SECOND = 1'000'000'000;
constexpr std::int64_t NOW = 50 * SECOND;
constexpr std::uint32_t BACKGROUND = 0xFF203050;
constexpr std::uint32_t WHITE = 0xFFFFFFFF;
// Its top byte is zero, unlike the panel's and the text's colours, so neither of those can pass
// for a pixel left alone.
constexpr std::uint32_t UNTOUCHED = 0x00123456;

// The top is in output coordinates, so it includes the frame's own y, and the unit is the whole
// number each pixel is enlarged by. Neither is read for a case that expects no note.
struct Place {
    const char* what;
    std::int64_t at;
    SCALE_Rect frame;
    bool shown;
    int top;  // when shown
    int unit;
};

TEST(Note, StaysTwoSecondsATenthDownCentredAsLargeAsTheGraphWouldBe) {
    NOTE_Show("Screenshot saved: /home/u/Pictures/x.png", NOW);
    // The text's width at unit 1 is measured rather than written down, so the cases below scale it
    // and don't depend on the widths of the letters.
    const SCALE_Rect small = NOTE_Rect({0, 0, 640, 480}, NOW);
    ASSERT_GT(small.w, 100);
    EXPECT_EQ(small.h, 24);
    // The top is the frame's y plus a tenth of its height, rounded down: 959 rows give 95, and
    // 1080 rows starting at 60 give 60 + 108 = 168. The unit grows with whole multiples of 480
    // rows, so 2160 gives 4, and stays 1 below that. The lowest frame is 35 rows: 3 above, 24 of
    // note and 8 below.
    const Place cases[] = {
        {"at once", NOW, {0, 0, 640, 480}, true, 48, 1},
        {"just before two seconds", NOW + 2 * SECOND - 1, {0, 0, 640, 480}, true, 48, 1},
        {"two seconds on: gone", NOW + 2 * SECOND, {0, 0, 640, 480}, false, 0, 0},
        {"just under twice the frame's size", NOW, {0, 0, 1278, 959}, true, 95, 1},
        {"twice the size from 960 rows", NOW, {0, 0, 1280, 960}, true, 96, 2},
        {"in a frame with bars", NOW, {240, 60, 1440, 1080}, true, 168, 2},
        {"a 4K screen's frame: four times", NOW, {480, 0, 2880, 2160}, true, 216, 4},
        {"the lowest frame that holds it", NOW, {0, 0, 640, 35}, true, 3, 1},
        {"a frame too low", NOW, {0, 0, 640, 34}, false, 0, 0},
    };
    for (const Place& c : cases) {
        SCOPED_TRACE(c.what);
        const SCALE_Rect rect = NOTE_Rect(c.frame, c.at);
        ASSERT_EQ(rect.w > 0, c.shown);
        if (c.shown) {
            EXPECT_EQ(rect.y, c.top);
            EXPECT_EQ(rect.w, small.w * c.unit);
            EXPECT_EQ(rect.h, 24 * c.unit);
            // Compares the left gap with the right one exactly. That works because every frame
            // width here is even; an odd one at unit 1 would leave gaps a pixel apart.
            EXPECT_EQ(rect.x - c.frame.x, c.frame.x + c.frame.w - rect.x - rect.w) << "centred";
        }
    }
    // Through the overlays, as the present paths take it: after the graph, and hidden by time.
    EXPECT_EQ(OVERLAY_Rect(1, {0, 0, 640, 480}, NOW).w, small.w);
    EXPECT_EQ(OVERLAY_Rect(1, {0, 0, 640, 480}, NOW + 3 * SECOND).w, 0);
}

struct Output {
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[y * width + x]; }
};

TEST(Note, DrawsItsTextOnItsPanelOnlyAndAgainOnlyWhenChangedOrCovered) {
    // The note is state kept between calls, so each test shows its own text first instead of
    // relying on what an earlier one left.
    NOTE_Show("Screenshot not saved: cannot write in /x (Permission denied)", NOW);
    const SCALE_Rect frame{0, 0, 640, 480};
    const SCALE_Rect rect = NOTE_Rect(frame, NOW);
    Output out{640, 480, std::vector<std::uint32_t>(640 * 480, UNTOUCHED)};
    const int pitch = out.width * 4;
    const SCALE_Rect written = NOTE_Draw(out.pixels.data(), pitch, rect, false, nullptr, 0);
    EXPECT_EQ(written.w, rect.w) << "a new text is drawn even when not asked for whole";
    int outside = 0;
    int white = 0;
    int panel = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const bool inside =
                x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
            outside += !inside && out.At(x, y) != UNTOUCHED;
            white += inside && out.At(x, y) == WHITE;
            panel += inside && out.At(x, y) == BACKGROUND;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(white, 300) << "no text";
    EXPECT_GT(panel, rect.w * rect.h / 2);

    EXPECT_EQ(NOTE_Draw(out.pixels.data(), pitch, rect, false, nullptr, 0).w, 0)
        << "nothing changed";
    // Rows 300 to 309 lie clear of the note, which covers rows 48 to 71; the next rectangle, rows
    // 53 and 54, cuts through it.
    const SCALE_Rect elsewhere{0, 300, 640, 10};
    EXPECT_EQ(NOTE_Draw(out.pixels.data(), pitch, rect, false, &elsewhere, 1).w, 0);
    const SCALE_Rect across{0, rect.y + 5, 640, 2};
    EXPECT_EQ(NOTE_Draw(out.pixels.data(), pitch, rect, false, &across, 1).w, rect.w)
        << "a frame row drawn over it";
    // Asking for the whole draws it even with nothing changed or covered.
    EXPECT_EQ(NOTE_Draw(out.pixels.data(), pitch, rect, true, nullptr, 0).w, rect.w);
}

// The note drawn alone into a frame of that size, and where.
struct Drawn {
    SCALE_Rect rect;
    Output out;
};
// The frame must start at 0,0, because the buffer is only as large as the frame while the note's
// rectangle is in output coordinates.
Drawn DrawNote(const std::string& text, SCALE_Rect frame) {
    NOTE_Show(text, NOW);
    Drawn drawn{NOTE_Rect(frame, NOW),
                {frame.w, frame.h, std::vector<std::uint32_t>(frame.w * frame.h, UNTOUCHED)}};
    NOTE_Draw(drawn.out.pixels.data(), frame.w * 4, drawn.rect, true, nullptr, 0);
    return drawn;
}

// How many pixels differ between the first (from_left) or last columns of two notes.
int Differing(const Drawn& a, const Drawn& b, int columns, bool from_left) {
    int differ = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < columns; ++x) {
            // From the right, x = 0 is the note's last column, so notes of different widths line
            // up at their ends.
            const int ax = from_left ? a.rect.x + x : a.rect.x + a.rect.w - 1 - x;
            const int bx = from_left ? b.rect.x + x : b.rect.x + b.rect.w - 1 - x;
            differ += a.out.At(ax, a.rect.y + y) != b.out.At(bx, b.rect.y + y);
        }
    }
    return differ;
}

// Wider than the frame: its verdict and its end (the file's name, the reason) stay, its middle
// is cut; in a frame too narrow for both, the end alone.
TEST(Note, ATextWiderThanTheFrameKeepsItsVerdictAndItsEnd) {
    const std::string verdict = "Screenshot not saved: ";
    const std::string end = "bandroll-20261218-181500.png (Disk full)";
    const std::string text = verdict + "C:\\" + std::string(200, 'd') + "\\" + end;
    const SCALE_Rect frame{0, 0, 640, 480};
    const Drawn cut = DrawNote(text, frame);
    EXPECT_EQ(cut.rect.x, 8);
    EXPECT_EQ(cut.rect.w, 640 - 16);
    const Drawn head = DrawNote(verdict, frame);
    const Drawn tail = DrawNote(end, frame);
    // Leaves out the short note's last four columns, since it ends there while the cut one carries
    // on.
    EXPECT_EQ(Differing(cut, head, head.rect.w - 4, true), 0) << "the verdict, left-aligned";
    EXPECT_EQ(Differing(cut, tail, tail.rect.w - 4, false), 0) << "the end, right-aligned";

    // At 320 x 240 the verdict still stays; at 200 x 150 only the end.
    const SCALE_Rect narrow{0, 0, 320, 240};
    const Drawn both = DrawNote(text, narrow);
    const Drawn narrow_head = DrawNote(verdict, narrow);
    EXPECT_EQ(Differing(both, narrow_head, narrow_head.rect.w - 4, true), 0);
    const SCALE_Rect tiny{0, 0, 200, 150};
    const Drawn only_end = DrawNote(text, tiny);
    const Drawn name = DrawNote(end, tiny);
    EXPECT_EQ(only_end.rect.w, 200 - 16);
    // Compares just the last 100 of the note's 184 columns.
    EXPECT_EQ(Differing(only_end, name, 100, false), 0) << "the end, right-aligned";
    EXPECT_NE(Differing(only_end, DrawNote(verdict, tiny), 40, true), 0) << "no verdict";
}

}  // namespace
