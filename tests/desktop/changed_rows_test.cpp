// The changed rows of a frame against the copy of the one shown: the runs reported, their
// column spans, and the copy brought up to date (or, only finding, left alone), including a
// copy with a pitch of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/desktop/changed_rows.h"

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 6;
// Rows of the copy are wider than the frame's: what lies past a row must never be touched.
constexpr int kCopyStride = kWidth + 3;
constexpr std::uint32_t kPad = 0xA5A5A5A5;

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
        {"two runs apart", {{0, 0}, {7, 4}}, false, {{0, 1, 0, 1}, {7, 8, 4, 5}}},
        {"the last row", {{2, 5}, {4, 5}}, false, {{2, 5, 5, 6}}},
        {"all: one run, whole rows", {}, true, {{0, kWidth, 0, kHeight}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> frame(kWidth * kHeight);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
        std::vector<std::uint32_t> copy(kCopyStride * kHeight, kPad);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                copy[y * kCopyStride + x] = frame[y * kWidth + x];
            }
        }
        for (const Pixel& p : c.changed) {
            frame[p.y * kWidth + p.x] ^= 0x00FFFFFF;
        }
        const std::vector<std::uint32_t> before = copy;
        std::vector<Span> found;
        const ROWS_Frame in{reinterpret_cast<const std::uint8_t*>(frame.data()), kWidth * 4, kWidth,
                            kHeight};
        // Finding alone reports the same runs and leaves what it compared with as it was.
        ROWS_FindChanged(in, copy.data(), kCopyStride * 4, c.all, Collect, &found);
        EXPECT_EQ(found, c.runs) << c.name;
        ASSERT_EQ(copy, before) << c.name;
        std::vector<Span> runs;
        ROWS_TakeChanged(in, copy.data(), kCopyStride * 4, c.all, Collect, &runs);
        EXPECT_EQ(runs, c.runs) << c.name;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kCopyStride; ++x) {
                std::uint32_t want = x < kWidth ? frame[y * kWidth + x] : kPad;
                ASSERT_EQ(copy[y * kCopyStride + x], want) << c.name << " at " << x << "," << y;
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
        {"the first and the last row", {{5, 0}, {0, kHeight - 1}}, 0, kHeight},
        {"the last pixel", {{kWidth - 1, kHeight - 1}}, kHeight - 1, kHeight},
    };
    for (const SpanCase& c : cases) {
        std::vector<std::uint32_t> shown(kCopyStride * kHeight, kPad);
        std::vector<std::uint32_t> frame(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                frame[y * kWidth + x] = shown[y * kCopyStride + x] =
                    static_cast<std::uint32_t>((y * kWidth + x) * 2654435761u);
            }
        }
        for (const Pixel& p : c.changed) {
            frame[p.y * kWidth + p.x] ^= 0x00FFFFFF;
        }
        int top = -1;
        int bottom = -1;
        ROWS_ChangedSpan(ROWS_Frame{reinterpret_cast<const std::uint8_t*>(frame.data()), kWidth * 4,
                                    kWidth, kHeight},
                         shown.data(), kCopyStride * 4, &top, &bottom);
        EXPECT_EQ(top, c.top) << c.name;
        EXPECT_EQ(bottom, c.bottom) << c.name;
    }
}

}  // namespace
