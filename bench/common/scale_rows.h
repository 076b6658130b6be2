// The nearest-neighbour pass the benchmarks make from a 640 x 480 frame into a larger buffer:
// runs of repeated rows are copied, 1:1 rows are block copies, and exact doubles write each
// pixel twice; other factors look the column up. What the backend's own scaler will do.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace scale_rows {

struct Area {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The largest centred area of width x height that keeps src_w:src_h.
inline Area Letterbox(int width, int height, int src_w, int src_h) {
    Area a;
    a.w = width;
    a.h = static_cast<int>(std::int64_t{width} * src_h / src_w);
    if (a.h > height) {
        a.h = height;
        a.w = static_cast<int>(std::int64_t{height} * src_w / src_h);
    }
    a.x = (width - a.w) / 2;
    a.y = (height - a.h) / 2;
    return a;
}

// First line of dest_len that shows source line src of src_len.
inline int FirstShowing(int src, int src_len, int dest_len) {
    return static_cast<int>((std::int64_t{src} * dest_len + src_len - 1) / src_len);
}

// Rows [y0, y1) of area (in area rows) of the buffer at dest (pitch bytes) from the frame at
// src (src_w x src_h words, src_pitch bytes); columns come from column_of (area.w entries).
inline void Scale(const std::uint32_t* src, int src_w, int src_h, int src_pitch,
                  std::uint32_t* dest, int pitch, const Area& area,
                  const std::vector<int>& column_of, int y0, int y1) {
    int last_fy = -1;
    for (int y = y0; y < y1; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(dest) +
                                                     std::ptrdiff_t{area.y + y} * pitch) +
                    area.x;
        const int fy = static_cast<int>(std::int64_t{y} * src_h / area.h);
        if (fy == last_fy) {
            std::memcpy(out, reinterpret_cast<std::uint8_t*>(out) - pitch, std::size_t(area.w) * 4);
            continue;
        }
        last_fy = fy;
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            reinterpret_cast<const std::uint8_t*>(src) + std::ptrdiff_t{fy} * src_pitch);
        if (area.w == src_w) {
            std::memcpy(out, row, std::size_t(src_w) * 4);
        } else if (area.w == 2 * src_w) {
            for (int x = 0; x < src_w; ++x) {
                out[2 * x] = out[2 * x + 1] = row[x];
            }
        } else {
            for (int x = 0; x < area.w; ++x) {
                out[x] = row[column_of[x]];
            }
        }
    }
}

}  // namespace scale_rows
