// The geometry of showing a frame at another size: rectangles, the nearest-neighbour mapping
// between source and destination lines, and the one scaler every present path calls.
#pragma once

#include <cstddef>
#include <cstdint>

// A rectangle in pixels; empty when w or h is not positive. Laid out as SDL's and the
// platform's own rectangles are (x, y, w, h), so a backend converts member by member.
struct SCALE_Rect {
    int x;
    int y;
    int w;
    int h;
};

// True when the two rectangles share at least one pixel (false when either is empty).
bool SCALE_Intersects(const SCALE_Rect& a, const SCALE_Rect& b);

// The size of an overlay's pixel (the graph's, the note's) in output pixels over a frame
// frame_height rows tall: the frame's own scale rounded down, 1 up to 959 rows, 2 from 960, 3
// from 1440, 4 from 1920 (a 4K screen's 2160) and so on up to 8, so that an overlay keeps its
// size beside the program's frame-rate text and its share of the frame's pixels.
int SCALE_OverlayUnit(int frame_height);

// The source line (row or column) that destination line dest of dest_len shows, for a source
// of src_len lines: the line whose span covers the destination line's first edge. Both
// lengths positive.
inline int SCALE_Source(int dest, int dest_len, int src_len) {
    return static_cast<int>(std::int64_t{dest} * src_len / dest_len);
}

// The first destination line of dest_len that shows source line src of src_len: the inverse of
// SCALE_Source, rounded up. src == src_len gives dest_len.
inline int SCALE_FirstShowing(int src, int src_len, int dest_len) {
    return static_cast<int>((std::int64_t{src} * dest_len + src_len - 1) / src_len);
}

// Fills column_of[0 .. dest_len) with the source column each destination column shows. The
// caller owns the array and keeps it while the sizes hold, so that no frame maps them again.
void SCALE_MapColumns(int src_len, int dest_len, int* column_of);

// The source a scaling reads: 32-bit pixels, rows pitch bytes apart.
struct SCALE_Source32 {
    const std::uint32_t* pixels;
    std::ptrdiff_t pitch;
    int width;
    int height;
};

// The destination: 32-bit pixels, rows pitch bytes apart, the source shown scaled into area;
// column_of is SCALE_MapColumns's map for area.w (unused when area.w == source width).
struct SCALE_Target32 {
    std::uint8_t* pixels;
    std::ptrdiff_t pitch;
    SCALE_Rect area;
    const int* column_of;
};

// Scales source columns [x0, x1) of rows [y0, y1) into the target's area, nearest-neighbour,
// and returns the destination rectangle written. A destination row that shows the same
// source row as the one above it is copied from it; at the source's own width rows are
// copied whole; at whole factors and the common near-whole ones, blocks of source pixels
// are widened with offsets known when compiled, column_of read only at their ends. Called by every
// path that scales frames on the CPU; nothing outside the returned rectangle changes.
SCALE_Rect SCALE_Rows(const SCALE_Source32& source, const SCALE_Target32& target, int x0, int x1,
                      int y0, int y1);
