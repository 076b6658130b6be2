// The nearest-neighbour scaler and the rectangle arithmetic the present paths share.
#include "platform/desktop/scale.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t BYTES_PER_PIXEL = 4;

std::uint32_t* TargetRow(const SCALE_Target32& target, int y) {
    return reinterpret_cast<std::uint32_t*>(target.pixels + std::ptrdiff_t{y} * target.pitch);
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
        } else {
            const int* column_of = target.column_of;
            for (int dx = dx0; dx < dx1; ++dx) {
                out[dx] = in[column_of[dx]];
            }
        }
        last_row = fy;
    }
    return SCALE_Rect{area.x + dx0, area.y + dy0, dx1 - dx0, dy1 - dy0};
}

int SCALE_OverlayUnit(int frame_height) {
    // One overlay pixel per output pixel up to frames this tall, then two, and so on.
    constexpr int UNIT_HEIGHT = 960;
    constexpr int MAX_UNIT = 8;
    return std::clamp(frame_height / UNIT_HEIGHT, 1, MAX_UNIT);
}
