// The changed rows of a frame against the copy of the one shown: the runs reported, their
// column spans, and the copy brought up to date (or, only finding, left alone), including a
// copy with a pitch of its own; the changed areas a path sends and where its overlays were drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/desktop/changed_areas.h"
#include "platform/desktop/changed_rows.h"
#include "platform/desktop/overlay.h"

namespace {

constexpr int WIDTH = 8;
constexpr int HEIGHT = 6;
// Rows of the copy are wider than the frame's: what lies past a row must never be touched.
constexpr int COPY_STRIDE = WIDTH + 3;
constexpr std::uint32_t PAD = 0xA5A5A5A5;

struct Span {
    int x0, x1, y0, y1;
    bool operator==(const Span&) const = default;
};

void Collect(void* context, int x0, int x1, int y0, int y1) {
    static_cast<std::vector<Span>*>(context)->push_back(Span{x0, x1, y0, y1});
}

struct Pixel {
    int x, y;
};

struct Case {
    const char* name;
    std::vector<Pixel> changed;
    bool all;
    std::vector<Span> runs;
};

TEST(ChangedRowsTest, ReportsEachRunWithItsColumnsAndUpdatesTheCopy) {
    const Case cases[] = {
        {"nothing changed", {}, false, {}},
        {"one pixel", {{3, 2}}, false, {{3, 4, 2, 3}}},
        {"two rows in a run, spans joined", {{1, 1}, {5, 2}}, false, {{1, 6, 1, 3}}},
        {"a later row widens the run both ways",
         {{3, 1}, {4, 1}, {0, 2}, {7, 2}},
         false,
         {{0, WIDTH, 1, 3}}},
        {"a later row changed inside the run's columns",
         {{1, 1}, {6, 1}, {3, 2}},
         false,
         {{1, 7, 1, 3}}},
        {"rows widening one side each", {{4, 1}, {2, 2}, {5, 3}}, false, {{2, 6, 1, 4}}},
        {"two runs apart", {{0, 0}, {7, 4}}, false, {{0, 1, 0, 1}, {7, 8, 4, 5}}},
        {"the last row", {{2, 5}, {4, 5}}, false, {{2, 5, 5, 6}}},
        {"all: one run, whole rows", {}, true, {{0, WIDTH, 0, HEIGHT}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> frame(WIDTH * HEIGHT);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
        std::vector<std::uint32_t> copy(COPY_STRIDE * HEIGHT, PAD);
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                copy[y * COPY_STRIDE + x] = frame[y * WIDTH + x];
            }
        }
        for (const Pixel& p : c.changed) {
            frame[p.y * WIDTH + p.x] ^= 0x00FFFFFF;
        }
        const std::vector<std::uint32_t> before = copy;
        std::vector<Span> found;
        const ROWS_Frame in{reinterpret_cast<const std::uint8_t*>(frame.data()), WIDTH * 4, WIDTH,
                            HEIGHT};
        // Finding alone reports the same runs and leaves what it compared with as it was.
        ROWS_FindChanged(in, copy.data(), COPY_STRIDE * 4, c.all, Collect, &found);
        EXPECT_EQ(found, c.runs) << c.name;
        ASSERT_EQ(copy, before) << c.name;
        std::vector<Span> runs;
        ROWS_TakeChanged(in, copy.data(), COPY_STRIDE * 4, c.all, Collect, &runs);
        EXPECT_EQ(runs, c.runs) << c.name;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < COPY_STRIDE; ++x) {
                std::uint32_t want = x < WIDTH ? frame[y * WIDTH + x] : PAD;
                ASSERT_EQ(copy[y * COPY_STRIDE + x], want) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(ChangedRowsTest, SpanRunsFromTheFirstChangedRowToTheLast) {
    struct SpanCase {
        const char* name;
        std::vector<Pixel> changed;
        int top, bottom;
    };
    const SpanCase cases[] = {
        {"nothing changed", {}, 0, 0},
        {"one pixel", {{3, 2}}, 2, 3},
        {"two rows apart: the rows between too", {{0, 1}, {7, 4}}, 1, 5},
        {"the first and the last row", {{5, 0}, {0, HEIGHT - 1}}, 0, HEIGHT},
        {"the last pixel", {{WIDTH - 1, HEIGHT - 1}}, HEIGHT - 1, HEIGHT},
    };
    for (const SpanCase& c : cases) {
        std::vector<std::uint32_t> shown(COPY_STRIDE * HEIGHT, PAD);
        std::vector<std::uint32_t> frame(WIDTH * HEIGHT);
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                frame[y * WIDTH + x] = shown[y * COPY_STRIDE + x] =
                    static_cast<std::uint32_t>((y * WIDTH + x) * 2654435761u);
            }
        }
        for (const Pixel& p : c.changed) {
            frame[p.y * WIDTH + p.x] ^= 0x00FFFFFF;
        }
        int top = -1;
        int bottom = -1;
        ROWS_ChangedSpan(ROWS_Frame{reinterpret_cast<const std::uint8_t*>(frame.data()), WIDTH * 4,
                                    WIDTH, HEIGHT},
                         shown.data(), COPY_STRIDE * 4, &top, &bottom);
        EXPECT_EQ(top, c.top) << c.name;
        EXPECT_EQ(bottom, c.bottom) << c.name;
    }
}

}  // namespace

namespace {

bool SameRect(const SCALE_Rect& a, const SCALE_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The bounded list every CPU path sends from: kept apart up to the bound, then merged into the
// last entry; empty rectangles add nothing.
TEST(ChangedAreas, ListKeepsRectanglesApartThenMergesIntoTheLast) {
    AREAS_List list;
    AREAS_Add(&list, SCALE_Rect{5, 5, 0, 3});
    AREAS_Add(&list, SCALE_Rect{5, 5, 3, -1});
    EXPECT_EQ(list.count, 0);
    for (int i = 0; i < AREAS_MAX; ++i) {
        AREAS_Add(&list, SCALE_Rect{i * 10, i, 4, 1});
    }
    ASSERT_EQ(list.count, AREAS_MAX);
    AREAS_Add(&list, SCALE_Rect{300, 40, 2, 2});
    AREAS_Add(&list, SCALE_Rect{100, 2, 1, 1});
    ASSERT_EQ(list.count, AREAS_MAX);
    EXPECT_TRUE(SameRect(list.rect[0], SCALE_Rect{0, 0, 4, 1}));
    EXPECT_TRUE(SameRect(list.rect[AREAS_MAX - 2], SCALE_Rect{140, 14, 4, 1}));
    // The last covers its own, both added past the bound, and nothing less.
    EXPECT_TRUE(SameRect(list.rect[AREAS_MAX - 1], SCALE_Rect{100, 2, 202, 40}));
}

TEST(ChangedAreas, SpanUnionIsTheBoundingSpanAndEmptyAddsNothing) {
    struct Case {
        AREAS_Span a, b, want;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}, {0, 0}},       {{5, 9}, {0, 0}, {5, 9}},
        {{7, 7}, {2, 4}, {2, 4}},       {{10, 20}, {30, 40}, {10, 40}},
        {{30, 40}, {10, 20}, {10, 40}}, {{10, 40}, {20, 30}, {10, 40}},
        {{9, 3}, {4, 6}, {4, 6}},  // an inverted span is empty too
        {{9, 3}, {8, 2}, {0, 0}},  // two empty ones give the empty span
    };
    for (const Case& c : cases) {
        const AREAS_Span got = AREAS_Union(c.a, c.b);
        EXPECT_TRUE(got.top == c.want.top && got.bottom == c.want.bottom)
            << "[" << c.a.top << ", " << c.a.bottom << ") + [" << c.b.top << ", " << c.b.bottom
            << ") gave [" << got.top << ", " << got.bottom << ")";
    }
}

// An overlay moved, hidden and shown again: each change is reported once, with where it was
// drawn (what the path puts back), and the overlays are tracked apart.
TEST(OverlayTrack, MovedHiddenAndShownAgainEachReportedOnceWithWhatItLeft) {
    const SCALE_Rect none{0, 0, 0, 0};
    const SCALE_Rect a{10, 10, 50, 20};
    const SCALE_Rect b{12, 10, 50, 20};
    struct Step {
        int which;
        SCALE_Rect now;
        bool moved;
        SCALE_Rect left;
    };
    const Step steps[] = {
        {0, a, true, none},      // first shown: nothing to put back
        {0, a, false, none},     // still there
        {1, b, true, none},      // the other one, apart
        {0, b, true, a},         // moved: a is put back
        {0, none, true, b},      // hidden: b is put back
        {0, none, false, none},  // still hidden
        {0, a, true, none},      // shown again, drawn whole
        {1, b, false, none},
    };
    OVERLAY_Track track;
    for (const Step& step : steps) {
        SCALE_Rect left = none;
        EXPECT_EQ(OVERLAY_Moved(&track, step.which, step.now, &left), step.moved);
        EXPECT_TRUE(SameRect(left, step.left)) << left.x << "," << left.y << " " << left.w;
        EXPECT_TRUE(SameRect(track.drawn[step.which], step.now));
    }
    OVERLAY_Forget(&track);
    SCALE_Rect left = none;
    EXPECT_TRUE(OVERLAY_Moved(&track, 0, a, &left)) << "a fresh output draws it whole";
    EXPECT_TRUE(SameRect(left, none));
}

}  // namespace
