// The nearest-neighbour scaler and the rectangle arithmetic the present paths share.
#include "platform/desktop/scale.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace {

constexpr std::size_t BYTES_PER_PIXEL = 4;

std::uint32_t* TargetRow(const SCALE_Target32& target, int y) {
    return reinterpret_cast<std::uint32_t*>(target.pixels + std::ptrdiff_t{y} * target.pitch);
}

void LookUp(const std::uint32_t* in, std::uint32_t* out, const int* column_of, int dx0, int dx1) {
    for (int dx = dx0; dx < dx1; ++dx) {
        out[dx] = in[column_of[dx]];
    }
}

// For a width ratio of exactly P / Q (in lowest terms): which source pixel of a block of Q
// each of the block's P destination pixels shows.
template <int P, int Q>
struct Block {
    static constexpr auto OFFSETS = [] {
        std::array<int, P> offsets{};
        for (int j = 0; j < P; ++j) {
            offsets[std::size_t(j)] = j * Q / P;
        }
        return offsets;
    }();
};

// Destination columns [dx0, dx1) of one row (source columns [x0, x1)) at a width ratio of
// exactly P / Q: whole blocks of Q source pixels become P destination pixels with offsets
// known when compiled (for a whole factor, each pixel written P times over), with no lookup
// per pixel; the ends outside whole blocks go through the column map.
template <int P, int Q>
void WidenRow(const std::uint32_t* in, std::uint32_t* out, const int* column_of, int x0, int x1,
              int dx0, int dx1) {
    const int first = (x0 + Q - 1) / Q;
    const int end = x1 / Q;
    if (first >= end) {
        LookUp(in, out, column_of, dx0, dx1);
        return;
    }
    LookUp(in, out, column_of, dx0, first * P);
    for (int b = first; b < end; ++b) {
        const std::uint32_t* from = in + std::ptrdiff_t{b} * Q;
        std::uint32_t* to = out + std::ptrdiff_t{b} * P;
#pragma GCC unroll 16
        for (int j = 0; j < P; ++j) {
            to[j] = from[Block<P, Q>::OFFSETS[std::size_t(j)]];
        }
    }
    LookUp(in, out, column_of, end * P, dx1);
}

using WidenFunction = void (*)(const std::uint32_t*, std::uint32_t*, const int*, int, int, int,
                               int);

struct Widening {
    int dest;
    int src;
    WidenFunction widen;
};

// The ratios widened in blocks: whole factors, and those the fit scale mode gives a 640-wide
// frame on common screens (960, 1024, 1200, 1440, 1600 and 2880 wide).
constexpr Widening WIDENINGS[] = {
    {2, 1, WidenRow<2, 1>}, {3, 1, WidenRow<3, 1>}, {4, 1, WidenRow<4, 1>},
    {5, 1, WidenRow<5, 1>}, {6, 1, WidenRow<6, 1>}, {8, 1, WidenRow<8, 1>},
    {3, 2, WidenRow<3, 2>}, {8, 5, WidenRow<8, 5>}, {15, 8, WidenRow<15, 8>},
    {9, 4, WidenRow<9, 4>}, {5, 2, WidenRow<5, 2>}, {9, 2, WidenRow<9, 2>},
    {5, 4, WidenRow<5, 4>}, {7, 2, WidenRow<7, 2>}, {7, 4, WidenRow<7, 4>},
};

// The block widener for dest_len / src_len, null where the column map is used instead.
WidenFunction Widener(int src_len, int dest_len) {
    const int divisor = std::gcd(src_len, dest_len);
    for (const Widening& widening : WIDENINGS) {
        if (widening.dest == dest_len / divisor && widening.src == src_len / divisor) {
            return widening.widen;
        }
    }
    return nullptr;
}

}  // namespace

bool SCALE_Intersects(const SCALE_Rect& a, const SCALE_Rect& b) {
    if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0) {
        return false;
    }
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void SCALE_MapColumns(int src_len, int dest_len, int* column_of) {
    for (int x = 0; x < dest_len; ++x) {
        column_of[x] = SCALE_Source(x, dest_len, src_len);
    }
}

SCALE_Rect SCALE_Rows(const SCALE_Source32& source, const SCALE_Target32& target, int x0, int x1,
                      int y0, int y1) {
    const SCALE_Rect& area = target.area;
    const int dx0 = SCALE_FirstShowing(x0, source.width, area.w);
    const int dx1 = SCALE_FirstShowing(x1, source.width, area.w);
    const int dy0 = SCALE_FirstShowing(y0, source.height, area.h);
    const int dy1 = SCALE_FirstShowing(y1, source.height, area.h);
    const bool one_to_one = area.w == source.width;
    const WidenFunction widen = one_to_one ? nullptr : Widener(source.width, area.w);
    const std::size_t bytes = std::size_t(dx1 - dx0) * BYTES_PER_PIXEL;
    int last_row = -1;
    for (int dy = dy0; dy < dy1; ++dy) {
        const int fy = SCALE_Source(dy, area.h, source.height);
        std::uint32_t* out = TargetRow(target, area.y + dy) + area.x;
        if (fy == last_row) {
            std::memcpy(out + dx0, TargetRow(target, area.y + dy - 1) + area.x + dx0, bytes);
            continue;
        }
        const auto* in = reinterpret_cast<const std::uint32_t*>(
            reinterpret_cast<const std::uint8_t*>(source.pixels) +
            std::ptrdiff_t{fy} * source.pitch);
        if (one_to_one) {
            std::memcpy(out + dx0, in + dx0, bytes);
        } else if (widen != nullptr) {
            widen(in, out, target.column_of, x0, x1, dx0, dx1);
        } else {
            LookUp(in, out, target.column_of, dx0, dx1);
        }
        last_row = fy;
    }
    return SCALE_Rect{area.x + dx0, area.y + dy0, dx1 - dx0, dy1 - dy0};
}

int SCALE_OverlayUnit(int frame_height) {
    // One overlay pixel per pixel of the program's 480-row frame, in whole output pixels: the
    // overlays grow with the output as the program's own frame-rate text does.
    constexpr int UNIT_HEIGHT = 480;
    constexpr int MAX_UNIT = 8;
    return std::clamp(frame_height / UNIT_HEIGHT, 1, MAX_UNIT);
}
