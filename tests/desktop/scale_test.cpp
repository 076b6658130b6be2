// The one nearest-neighbour scaler every present path calls, against the plain rule: each
// destination pixel shows the source pixel SCALE_Source maps it to; and the frame's place in an
// output that the paths keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/desktop/frame_place.h"
#include "platform/desktop/options.h"
#include "platform/desktop/scale.h"

namespace {

constexpr std::uint32_t UNTOUCHED = 0xA5A5A5A5;

bool SameRect(const SCALE_Rect& a, const SCALE_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

struct Size {
    int src_w, src_h, dest_w, dest_h;
};

struct Scaled {
    std::vector<std::uint32_t> src;
    std::vector<std::uint32_t> dest;
    std::vector<int> column_of;
    int dest_stride;  // words
    SCALE_Rect area;
};

// A target wider and taller than the area, the area off its corner, so that writing outside
// the area shows.
Scaled Make(const Size& size) {
    Scaled s;
    s.src.resize(std::size_t(size.src_w) * size.src_h);
    for (std::size_t i = 0; i < s.src.size(); ++i) {
        s.src[i] = static_cast<std::uint32_t>(i * 2654435761u);
    }
    s.area = SCALE_Rect{3, 2, size.dest_w, size.dest_h};
    s.dest_stride = size.dest_w + 7;
    s.dest.assign(std::size_t(s.dest_stride) * (size.dest_h + 5), UNTOUCHED);
    s.column_of.resize(std::size_t(size.dest_w));
    SCALE_MapColumns(size.src_w, size.dest_w, s.column_of.data());
    return s;
}

SCALE_Rect Scale(Scaled& s, const Size& size, int x0, int x1, int y0, int y1) {
    const SCALE_Source32 source{s.src.data(), std::ptrdiff_t{size.src_w} * 4, size.src_w,
                                size.src_h};
    const SCALE_Target32 target{reinterpret_cast<std::uint8_t*>(s.dest.data()),
                                std::ptrdiff_t{s.dest_stride} * 4, s.area, s.column_of.data()};
    return SCALE_Rows(source, target, x0, x1, y0, y1);
}

const Size SIZES[] = {
    {640, 480, 640, 480},    // 1:1
    {640, 480, 1280, 960},   // 2x
    {640, 480, 1024, 768},   // 1.6x
    {640, 480, 1366, 768},   // stretched, unequal factors
    {640, 480, 266, 200},    // smaller
    {7, 5, 19, 11},          // odd sizes
    {640, 480, 1440, 1080},  // 2.25x: runs of 2 and 3
    {320, 240, 1920, 1080},  // 6x by 4.5x
    {640, 480, 800, 600},    // 1.25x: runs of 1 and 2
    {10, 4, 95, 9},          // 9.5x, wider than the runs go
    {5, 3, 40, 9},           // 8x, the widest run
    {640, 480, 2880, 2160},  // 4.5x
};

TEST(Scale, EveryDestinationPixelShowsTheSourcePixelItMapsTo) {
    for (const Size& size : SIZES) {
        SCOPED_TRACE(testing::Message() << size.dest_w << "x" << size.dest_h);
        Scaled s = Make(size);
        SCALE_Rect written = Scale(s, size, 0, size.src_w, 0, size.src_h);
        EXPECT_EQ(written.x, s.area.x);
        EXPECT_EQ(written.y, s.area.y);
        EXPECT_EQ(written.w, size.dest_w);
        EXPECT_EQ(written.h, size.dest_h);
        for (int y = 0; y < size.dest_h + 5; ++y) {
            for (int x = 0; x < s.dest_stride; ++x) {
                const bool inside = x >= s.area.x && x < s.area.x + size.dest_w && y >= s.area.y &&
                                    y < s.area.y + size.dest_h;
                std::uint32_t want = UNTOUCHED;
                if (inside) {
                    const int sx = SCALE_Source(x - s.area.x, size.dest_w, size.src_w);
                    const int sy = SCALE_Source(y - s.area.y, size.dest_h, size.src_h);
                    want = s.src[std::size_t(sy) * size.src_w + sx];
                }
                ASSERT_EQ(s.dest[std::size_t(y) * s.dest_stride + x], want) << x << "," << y;
            }
        }
    }
}

// A part of the source (the rows and columns that changed) goes exactly where those lines
// show, and nowhere else.
TEST(Scale, APartOfTheSourceWritesExactlyTheLinesThatShowIt) {
    for (const Size& size : SIZES) {
        SCOPED_TRACE(testing::Message() << size.dest_w << "x" << size.dest_h);
        Scaled s = Make(size);
        const int x0 = size.src_w / 3;
        const int x1 = size.src_w / 2 + 1;
        const int y0 = size.src_h / 4;
        const int y1 = size.src_h - 1;
        SCALE_Rect written = Scale(s, size, x0, x1, y0, y1);
        for (int y = 0; y < size.dest_h; ++y) {
            for (int x = 0; x < size.dest_w; ++x) {
                const int sx = SCALE_Source(x, size.dest_w, size.src_w);
                const int sy = SCALE_Source(y, size.dest_h, size.src_h);
                const bool shows = sx >= x0 && sx < x1 && sy >= y0 && sy < y1;
                const bool in_rect =
                    x + s.area.x >= written.x && x + s.area.x < written.x + written.w &&
                    y + s.area.y >= written.y && y + s.area.y < written.y + written.h;
                ASSERT_EQ(shows, in_rect) << x << "," << y;
                const std::uint32_t got =
                    s.dest[std::size_t(y + s.area.y) * s.dest_stride + x + s.area.x];
                ASSERT_EQ(got, shows ? s.src[std::size_t(sy) * size.src_w + sx] : UNTOUCHED)
                    << x << "," << y;
            }
        }
    }
}

TEST(Scale, FirstShowingIsTheInverseOfTheMapping) {
    for (const Size& size : SIZES) {
        for (int src = 0; src <= size.src_w; ++src) {
            const int first = SCALE_FirstShowing(src, size.src_w, size.dest_w);
            // Every destination line before it shows an earlier source line, it and after a
            // later or the same one.
            if (first > 0) {
                EXPECT_LT(SCALE_Source(first - 1, size.dest_w, size.src_w), src);
            }
            if (first < size.dest_w) {
                EXPECT_GE(SCALE_Source(first, size.dest_w, size.src_w), src);
            }
        }
    }
}

TEST(Scale, RectanglesIntersectOnlyWhenTheyShareAPixel) {
    struct Case {
        SCALE_Rect a, b;
        bool shared;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false},  // edges touching
        {{0, 0, 10, 10}, {0, 10, 5, 5}, false},
        {{0, 0, 10, 10}, {2, 2, 0, 5}, false},  // empty
        {{0, 0, 10, 10}, {9, 9, 1, 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SCALE_Intersects(c.a, c.b), c.shared);
        EXPECT_EQ(SCALE_Intersects(c.b, c.a), c.shared);
    }
}

// The frame's place in an output, as every CPU path lays it out: the area each scale mode
// gives on a few outputs, the column map over it, and the frame pixels under a rectangle of the
// output (what an overlay covered), clipped to the area.
TEST(FramePlace, AreaColumnMapAndFramePixelsUnderARectangle) {
    struct Case {
        int out_w, out_h;
        OPT_Scale scale;
        SCALE_Rect area;
        SCALE_Rect probe;  // output pixels
        SCALE_Rect under;  // the frame pixels it shows
    };
    const Case cases[] = {
        {640, 480, OPT_Scale::FIT, {0, 0, 640, 480}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {640, 480, OPT_Scale::STRETCH, {0, 0, 640, 480}, {630, 470, 20, 20}, {630, 470, 10, 10}},
        {1920, 1080, OPT_Scale::FIT, {240, 0, 1440, 1080}, {240, 0, 9, 9}, {0, 0, 4, 4}},
        {1920, 1080, OPT_Scale::FIT, {240, 0, 1440, 1080}, {0, 0, 250, 5}, {0, 0, 5, 2}},
        {1920, 1080, OPT_Scale::FIT, {240, 0, 1440, 1080}, {0, 0, 100, 100}, {0, 0, 0, 0}},
        {1920, 1080, OPT_Scale::INTEGER, {320, 60, 1280, 960}, {320, 60, 4, 2}, {0, 0, 2, 1}},
        {1920, 1080, OPT_Scale::STRETCH, {0, 0, 1920, 1080}, {1917, 1078, 3, 2}, {639, 479, 1, 1}},
        {1366, 768, OPT_Scale::FIT, {171, 0, 1024, 768}, {1190, 760, 10, 8}, {636, 475, 4, 5}},
        {1366,
         768,
         OPT_Scale::INTEGER,
         {363, 144, 640, 480},
         {363, 144, 640, 480},
         {0, 0, 640, 480}},
        {800, 600, OPT_Scale::INTEGER, {80, 60, 640, 480}, {0, 0, 81, 61}, {0, 0, 1, 1}},
    };
    PLACE_Layout layout;
    for (const Case& c : cases) {
        const SCALE_Rect area = OPT_FrameRect(c.out_w, c.out_h, 640, 480, c.scale);
        SCOPED_TRACE(testing::Message()
                     << c.out_w << "x" << c.out_h << " " << OPT_ScaleName(c.scale));
        ASSERT_TRUE(SameRect(area, c.area))
            << area.x << "," << area.y << " " << area.w << "x" << area.h;
        ASSERT_TRUE(PLACE_Lay(&layout, 640, 480, c.out_w, c.out_h, area));
        EXPECT_TRUE(PLACE_Is(layout, 640, 480, c.out_w, c.out_h, area));
        EXPECT_FALSE(PLACE_Is(layout, 640, 480, c.out_w + 1, c.out_h, area));
        EXPECT_EQ(PLACE_OneToOne(layout), area.w == 640 && area.h == 480);
        for (int x = 0; x < area.w; ++x) {
            ASSERT_EQ(layout.column_of[x], SCALE_Source(x, area.w, 640)) << "column " << x;
        }
        const SCALE_Rect under = PLACE_FrameUnder(layout, c.probe);
        EXPECT_TRUE(SameRect(under, c.under))
            << under.x << "," << under.y << " " << under.w << "x" << under.h;
    }
    PLACE_Forget(&layout);
    EXPECT_EQ(layout.out_width, 0);
    EXPECT_FALSE(PLACE_Is(layout, 640, 480, 800, 600, SCALE_Rect{80, 60, 640, 480}));
}

TEST(FramePlace, SurfacePitchIsRowBytesRoundedUpTo64) {
    EXPECT_EQ(PLACE_SurfacePitch(2560), 2560);
    EXPECT_EQ(PLACE_SurfacePitch(2561), 2624);
    EXPECT_EQ(PLACE_SurfacePitch(4), 64);
}

}  // namespace
