// The frame-timing graph: what it sums up, where it goes and what it draws, on its own
// pixels only.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/desktop/graph.h"

namespace {

constexpr std::int64_t PERIOD = 16'666'667;  // 60 Hz
constexpr std::int64_t MS = 1'000'000;
constexpr std::uint32_t RED = 0xFFE03030;
constexpr std::uint32_t GREEN = 0xFF40C040;
constexpr std::uint32_t LINE = 0xFFE0E000;
constexpr std::uint32_t WHITE = 0xFFFFFFFF;
constexpr std::uint32_t BACKGROUND = 0xFF181818;
constexpr std::uint32_t CURSOR = 0xFF585858;
constexpr std::uint32_t UNTOUCHED = 0x00123456;

// Shows the graph afresh and records flips that far apart; returns the last flip's time.
std::int64_t Record(const std::vector<std::int64_t>& intervals) {
    if (GRAPH_Shown()) {
        GRAPH_Toggle();
    }
    GRAPH_Toggle();
    std::int64_t now = 1'000 * MS;
    GRAPH_Flipped(now);
    for (std::int64_t interval : intervals) {
        now += interval;
        GRAPH_Flipped(now);
    }
    return now;
}

std::vector<std::int64_t> Repeat(int n, std::int64_t interval) {
    return std::vector<std::int64_t>(n, interval);
}

void ExpectRect(SCALE_Rect got, SCALE_Rect want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.w, want.w);
    EXPECT_EQ(got.h, want.h);
}

struct Summary {
    const char* what;
    std::vector<std::int64_t> intervals;
    int count;
    double median_ms;
    double p99_ms;
    int missed;
};

TEST(Graph, SumsUpTheLast120IntervalsWithMedianP99AndMissedDeadlines) {
    std::vector<std::int64_t> two_late = Repeat(118, 16 * MS);
    two_late.insert(two_late.begin() + 50, {50 * MS, 34 * MS});
    std::vector<std::int64_t> old_then_new = Repeat(30, 100 * MS);
    old_then_new.resize(150, 20 * MS);
    const Summary cases[] = {
        {"none", {}, 0, 0.0, 0.0, 0},
        {"one", {17 * MS}, 1, 17.0, 17.0, 0},
        {"odd count", {10 * MS, 30 * MS, 20 * MS}, 3, 20.0, 30.0, 1},
        {"even count", {10 * MS, 40 * MS, 20 * MS, 30 * MS}, 4, 25.0, 40.0, 2},
        // 1.5 periods is still on time; just past it is a missed deadline.
        {"edge", {25 * MS, 26 * MS}, 2, 25.5, 26.0, 1},
        // The 99th percentile of 120 is the second largest.
        {"two late of 120", two_late, 120, 16.0, 34.0, 2},
        {"only the last 120 count", old_then_new, 120, 20.0, 20.0, 0},
    };
    for (const Summary& c : cases) {
        SCOPED_TRACE(c.what);
        Record(c.intervals);
        GRAPH_Stats stats = GRAPH_Summary(PERIOD);
        EXPECT_EQ(stats.count, c.count);
        EXPECT_DOUBLE_EQ(stats.median_ms, c.median_ms);
        EXPECT_DOUBLE_EQ(stats.p99_ms, c.p99_ms);
        EXPECT_EQ(stats.missed, c.missed);
    }
}

TEST(Graph, RecordsOnlyWhileShownAndStartsAfreshWhenShownAgain) {
    Record(Repeat(10, PERIOD));
    GRAPH_Toggle();
    ASSERT_FALSE(GRAPH_Shown());
    GRAPH_Flipped(5'000 * MS);
    GRAPH_Flipped(5'100 * MS);
    EXPECT_EQ(GRAPH_Summary(PERIOD).count, 0);
    GRAPH_Toggle();
    GRAPH_Flipped(6'000 * MS);  // the first flip shown starts the intervals
    EXPECT_EQ(GRAPH_Summary(PERIOD).count, 0);
    GRAPH_Flipped(6'000 * MS + PERIOD);
    EXPECT_EQ(GRAPH_Summary(PERIOD).count, 1);
}

struct Place {
    SCALE_Rect frame;
    SCALE_Rect graph;
};

TEST(Graph, SitsNearTheFramesBottomLeftGrowingWithTheFramesScale) {
    const Place cases[] = {
        {{0, 0, 640, 480}, {8, 380, 248, 92}},
        {{0, 0, 1279, 959}, {8, 859, 248, 92}},
        // Twice its size from frames of 960 rows, as the program's frame-rate text is.
        {{320, 60, 1280, 960}, {336, 820, 496, 184}},
        {{240, 0, 1440, 1080}, {256, 880, 496, 184}},
        {{0, 0, 1920, 1080}, {16, 880, 496, 184}},
        {{0, 0, 2560, 1919}, {24, 1619, 744, 276}},
        // A 4K screen's 2880 x 2160: four times.
        {{480, 0, 2880, 2160}, {512, 1760, 992, 368}},
        // The smallest frame that holds it with its offset all round, and one pixel less.
        {{0, 0, 264, 108}, {8, 8, 248, 92}},
        {{0, 0, 263, 108}, {0, 0, 0, 0}},
        {{0, 0, 264, 107}, {0, 0, 0, 0}},
    };
    for (const Place& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.w) + "x" + std::to_string(c.frame.h));
        SCALE_Rect graph = GRAPH_Rect(c.frame);
        ExpectRect(graph, c.graph);
    }
}

// An output filled with a colour the graph never uses, and the graph drawn on it.
struct Output {
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[y * width + x]; }
};

Output Draw(SCALE_Rect frame, SCALE_Rect* graph) {
    Output out{frame.w + 10, frame.h + 10, {}};
    out.pixels.assign(out.width * out.height, UNTOUCHED);
    *graph = GRAPH_Rect(frame);
    SCALE_Rect written =
        GRAPH_Draw(out.pixels.data(), out.width * 4, *graph, PERIOD, true, nullptr, 0);
    ExpectRect(written, *graph);
    return out;
}

TEST(Graph, DrawsSweepingBarsAgainstThePeriodWithMissedOnesMarkedAndTextInsideItsRectangle) {
    // Columns fill left to right; the one after the newest is the sweep's cursor.
    std::vector<std::int64_t> intervals = Repeat(119, PERIOD);
    intervals[100] = 3 * PERIOD;
    Record(intervals);
    SCALE_Rect graph;
    Output out = Draw({0, 0, 640, 480}, &graph);

    int outside = 0;
    int white = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            bool inside =
                x >= graph.x && x < graph.x + graph.w && y >= graph.y && y < graph.y + graph.h;
            outside += !inside && out.At(x, y) != UNTOUCHED;
            white += inside && y < graph.y + 24 && out.At(x, y) == WHITE;
            ASSERT_TRUE(!inside || out.At(x, y) != UNTOUCHED) << x << "," << y;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(white, 50) << "no median / p99 text";

    // Panel columns: 4 of margin, 2 per bar; bars' area rows 24..87, the period at row 56.
    auto column = [&](int bar) { return graph.x + 4 + 2 * bar; };
    EXPECT_EQ(out.At(column(100), graph.y + 24), RED) << "the missed deadline's tick";
    EXPECT_EQ(out.At(column(100) + 1, graph.y + 87), RED);
    EXPECT_EQ(out.At(column(118), graph.y + 87), GREEN);
    EXPECT_EQ(out.At(column(118), graph.y + 24), BACKGROUND) << "an on-time bar is low";
    EXPECT_EQ(out.At(column(118), graph.y + 57), GREEN);
    EXPECT_EQ(out.At(column(118), graph.y + 56), LINE) << "the period's line over a bar";
    EXPECT_EQ(out.At(column(118), graph.y + 55), BACKGROUND) << "a bar one period high";
    EXPECT_EQ(out.At(column(119), graph.y + 87), CURSOR) << "the cursor";
    EXPECT_EQ(out.At(column(119) + 1, graph.y + 24), CURSOR);
    EXPECT_EQ(out.At(column(119), graph.y + 56), LINE) << "the period's line over the cursor";
    EXPECT_EQ(out.At(column(0), graph.y + 87), GREEN) << "the oldest";
}

TEST(Graph, RedrawsOnlyTheColumnsThatChangedAndTheRowsTheFrameOverwrote) {
    std::int64_t now = Record(Repeat(60, PERIOD));
    SCALE_Rect graph;
    Output out = Draw({0, 0, 640, 480}, &graph);
    const int pitch = out.width * 4;

    // A late flip: its bar in column 60, the cursor moved to 61.
    GRAPH_Flipped(now + 3 * PERIOD);
    SCALE_Rect written = GRAPH_Draw(out.pixels.data(), pitch, graph, PERIOD, false, nullptr, 0);
    ExpectRect(written, {graph.x + 4 + 120, graph.y + 24, 4, 64});
    // The frame scaled over ten rows across the graph.
    SCALE_Rect frame_rows{0, graph.y + 30, out.width, 10};
    for (int y = frame_rows.y; y < frame_rows.y + frame_rows.h; ++y) {
        std::fill_n(&out.pixels[y * out.width], out.width, UNTOUCHED);
    }
    written = GRAPH_Draw(out.pixels.data(), pitch, graph, PERIOD, false, &frame_rows, 1);
    ExpectRect(written, {graph.x, graph.y + 30, 248, 10});
    written = GRAPH_Draw(out.pixels.data(), pitch, graph, PERIOD, false, nullptr, 0);
    EXPECT_EQ(written.w, 0) << "nothing changed";

    // What it holds now is the graph as a whole drawing shows it.
    SCALE_Rect again;
    Output whole = Draw({0, 0, 640, 480}, &again);
    EXPECT_EQ(out.At(graph.x + 4 + 120, graph.y + 24), RED);
    for (int y = graph.y; y < graph.y + graph.h; ++y) {
        for (int x = graph.x; x < graph.x + graph.w; ++x) {
            ASSERT_EQ(out.At(x, y), whole.At(x, y)) << x << "," << y;
        }
    }
}

TEST(Graph, DrawsEachOfItsPixelsAsAWholeSquareAtTwiceTheSize) {
    Record(Repeat(60, PERIOD));
    SCALE_Rect small;
    Output one = Draw({0, 0, 640, 480}, &small);
    SCALE_Rect big;
    Output two = Draw({0, 0, 1280, 960}, &big);
    ASSERT_EQ(big.w, 2 * small.w);
    for (int y = 0; y < small.h; ++y) {
        for (int x = 0; x < small.w; ++x) {
            std::uint32_t p = one.At(small.x + x, small.y + y);
            for (int d = 0; d < 4; ++d) {
                ASSERT_EQ(two.At(big.x + 2 * x + d % 2, big.y + 2 * y + d / 2), p) << x << "," << y;
            }
        }
    }
}

}  // namespace
