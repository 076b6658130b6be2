// Reads TrueType outlines and fills them: coverage exact along each row, sampled down it.
#include "tools/font.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// Sub-rows sampled per pixel row; across a row the coverage is exact.
constexpr int kSubRows = 16;
// Nested composite glyphs deeper than this are taken for a broken font.
constexpr int kMaxDepth = 8;
// Flattened curves: segments no longer than about this many pixels.
constexpr double kSegmentPixels = 1.5;
// Room around the ink for anti-aliasing and rounding.
constexpr int kPad = 2;

// One loaded font: the whole file in data, and table positions as byte offsets from its start.
// Offset 0 means the table was not found, which works because a font's own header sits there.
struct Face {
    std::vector<std::uint8_t> data;
    std::size_t glyf = 0;
    std::size_t loca = 0;
    std::size_t hmtx = 0;
    std::size_t cmap = 0;  // the format 4 subtable
    int unitsPerEm = 0;
    // Nonzero when loca holds 32-bit offsets, zero when it holds 16-bit ones; GlyphStart picks the
    // reading by it.
    int longLoca = 0;
    // Entries in hmtx that carry an advance. It can be smaller than glyphs, and AdvanceOf relies
    // on it being at least 1.
    int hMetrics = 0;
    int glyphs = 0;
    int ascender = 0;
    // In font units like ascender, measured upwards from the baseline, so it is normally negative.
    int descender = 0;
};

struct Point {
    double x;
    double y;
};

// The direction counts: Fill adds 1 for an edge that goes down the bitmap and subtracts 1 for one
// that goes up, so swapping the ends would change what is filled.
struct Edge {
    Point from;
    Point to;
};

// A font's handle is its index here, so entries must not be removed or reordered. Adding one may
// move the others, so a reference into this list must not be kept across FONT_Load.
std::vector<Face> Faces;

// Reads outside the file give 0, so a damaged font draws nothing instead of reading stray memory.
unsigned U8(const Face& f, std::size_t at) {
    return at < f.data.size() ? f.data[at] : 0;
}
// TrueType numbers are big-endian, so they are put together byte by byte, whatever the machine's
// own order.
unsigned U16(const Face& f, std::size_t at) {
    return U8(f, at) << 8 | U8(f, at + 1);
}
int S16(const Face& f, std::size_t at) {
    return static_cast<std::int16_t>(U16(f, at));
}
std::uint32_t U32(const Face& f, std::size_t at) {
    return std::uint32_t{U16(f, at)} << 16 | U16(f, at + 2);
}

// The table directory starts after a 12-byte header, in 16-byte records with the tag first and the
// offset 8 bytes in. The offset is returned as the file gives it, even if it lies past the end,
// where U8 reads 0.
std::size_t FindTable(const Face& f, const char* tag) {
    const unsigned tables = U16(f, 4);
    for (unsigned i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * std::size_t{i};
        if (record + 16 <= f.data.size() && std::memcmp(&f.data[record], tag, 4) == 0) {
            return U32(f, record + 8);
        }
    }
    return 0;
}

// The Unicode BMP subtable (format 4) of the cmap, or 0.
std::size_t FindUnicodeMap(const Face& f, std::size_t cmap) {
    const unsigned count = U16(f, cmap + 2);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t record = cmap + 4 + 8 * std::size_t{i};
        const unsigned platform = U16(f, record);
        const unsigned encoding = U16(f, record + 2);
        const std::size_t table = cmap + U32(f, record + 4);
        // Platform 0 is Unicode, and platform 3 with encoding 1 is Windows' Unicode BMP. The
        // format is tested as well, since GlyphOf understands format 4 alone.
        if ((platform == 0 || (platform == 3 && encoding == 1)) && U16(f, table) == 4) {
            return table;
        }
    }
    return 0;
}

// The glyph index for a code point through the format 4 segments, or 0, the font's missing glyph,
// if it is unmapped or beyond the BMP.
unsigned GlyphOf(const Face& f, std::uint32_t code) {
    if (code > 0xFFFF || f.cmap == 0) {
        return 0;
    }
    const std::size_t segments = U16(f, f.cmap + 6) / 2;
    const std::size_t ends = f.cmap + 14;
    // The extra 2 steps over a padding word between the end codes and the start codes.
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t ranges = deltas + 2 * segments;
    for (std::size_t i = 0; i < segments; ++i) {
        // Segments are sorted by end code, so the first one that ends at or after the code is the
        // only one that can hold it. If it starts later, the code falls in a gap.
        if (U16(f, ends + 2 * i) < code) {
            continue;
        }
        const unsigned start = U16(f, starts + 2 * i);
        if (start > code) {
            return 0;
        }
        const unsigned delta = U16(f, deltas + 2 * i);
        const unsigned range = U16(f, ranges + 2 * i);
        if (range == 0) {
            // The delta works modulo 65536, which lets it act as a negative number: code 65 with
            // delta 65507 gives 65572, which wraps to glyph 36.
            return (code + delta) & 0xFFFF;
        }
        // The range offset is counted in bytes from its own place in the ranges array, not from
        // the start of the table, hence the ranges + 2 * i in the address.
        const unsigned glyph = U16(f, ranges + 2 * i + range + 2 * (code - start));
        return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
    }
    return 0;
}

double AdvanceOf(const Face& f, unsigned glyph) {
    // Glyphs past the last full entry share its advance, as in monospaced fonts. With hMetrics at
    // 0 the subtraction would wrap to a huge index, so FONT_Load refuses such a font.
    const unsigned metric = std::min<unsigned>(glyph, static_cast<unsigned>(f.hMetrics - 1));
    return U16(f, f.hmtx + 4 * std::size_t{metric});
}

// Offset of a glyph's outline within glyf. The short form stores half the offset, so a stored 150
// means byte 300.
std::size_t GlyphStart(const Face& f, unsigned glyph) {
    return f.longLoca ? U32(f, f.loca + 4 * std::size_t{glyph})
                      : 2 * std::size_t{U16(f, f.loca + 2 * std::size_t{glyph})};
}

// Where a glyph's font units land in the bitmap: scaled, y flipped, moved to the pen.
struct Place {
    double xx = 1, xy = 0, yx = 0, yy = 1;  // the component's own transform, in font units
    double dx = 0, dy = 0;                  // its offset, in font units
};

// Scale is pixels per font unit; x and baseline are bitmap pixels. FONT_Render moves x along from
// glyph to glyph.
struct Pen {
    double scale;
    double x;
    double baseline;
};

// The component's transform comes first, in font units, then the scale and the flip. With scale
// 0.01, x 2 and baseline 20, an untransformed point (500, 700) lands at (7, 13).
Point ToPixels(const Pen& pen, const Place& at, double x, double y) {
    const double fx = at.xx * x + at.yx * y + at.dx;
    const double fy = at.xy * x + at.yy * y + at.dy;
    return {pen.x + fx * pen.scale, pen.baseline - fy * pen.scale};
}

void AddQuadratic(std::vector<Edge>& edges, Point a, Point control, Point b) {
    // The way through the control point is never shorter than the curve, so it gives a step count
    // that is high enough: 12 pixels give 9 steps. The cap of 64 bounds the work on very large
    // curves.
    const double length =
        std::hypot(control.x - a.x, control.y - a.y) + std::hypot(b.x - control.x, b.y - control.y);
    const int steps = std::clamp(static_cast<int>(length / kSegmentPixels) + 1, 1, 64);
    Point last = a;
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double u = 1 - t;
        // At the last step u is 0 and the point is exactly b, so the next piece joins without a
        // gap that would upset the winding in Fill.
        const Point next = {u * u * a.x + 2 * u * t * control.x + t * t * b.x,
                            u * u * a.y + 2 * u * t * control.y + t * t * b.y};
        edges.push_back({last, next});
        last = next;
    }
}

struct OutlinePoint {
    Point at;
    bool onCurve;
};

// One closed contour of on- and off-curve points, as straight edges.
void AddContour(std::vector<Edge>& edges, const std::vector<OutlinePoint>& points) {
    if (points.size() < 2) {
        return;
    }
    auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    // Start on a point that lies on the curve, implied between two controls if none does.
    std::vector<OutlinePoint> ring;
    const auto first =
        std::find_if(points.begin(), points.end(), [](const OutlinePoint& p) { return p.onCurve; });
    if (first != points.end()) {
        ring.assign(first, points.end());
        ring.insert(ring.end(), points.begin(), first);
    } else {
        ring.push_back({mid(points.back().at, points.front().at), true});
        ring.insert(ring.end(), points.begin(), points.end());
    }
    // From here current is the last point reached on the curve, and control is an off-curve point
    // still waiting for its curve's end.
    const Point start = ring.front().at;
    Point current = start;
    std::optional<Point> control;
    for (std::size_t k = 1; k < ring.size(); ++k) {
        const OutlinePoint& p = ring[k];
        if (p.onCurve) {
            if (control) {
                AddQuadratic(edges, current, *control, p.at);
            } else {
                edges.push_back({current, p.at});
            }
            control.reset();
            current = p.at;
        } else {
            if (control) {
                // Two controls in a row imply a point on the curve halfway between them, which
                // ends the first curve and begins the next.
                const Point between = mid(*control, p.at);
                AddQuadratic(edges, current, *control, between);
                current = between;
            }
            control = p.at;
        }
    }
    // The contour closes on its start: by a curve if a control is still waiting, otherwise by a
    // straight edge unless it is already there.
    if (control) {
        AddQuadratic(edges, current, *control, start);
    } else if (current.x != start.x || current.y != start.y) {
        edges.push_back({current, start});
    }
}

// Appends one glyph's outline to edges in pixels, calling itself for the parts of a composite. A
// glyph number out of range or nesting that is too deep adds nothing, which also ends a glyph that
// contains itself.
void AddGlyph(const Face& f, unsigned glyph, const Pen& pen, const Place& place,
              std::vector<Edge>& edges, int depth) {
    if (glyph >= static_cast<unsigned>(f.glyphs) || depth > kMaxDepth) {
        return;
    }
    const std::size_t at = f.glyf + GlyphStart(f, glyph);
    // An outline's length is the distance to the next glyph's start, so loca has one entry more
    // than there are glyphs and glyph + 1 is a valid index.
    if (GlyphStart(f, glyph + 1) <= GlyphStart(f, glyph)) {
        return;  // no outline: a space
    }
    const int contours = S16(f, at);
    if (contours < 0) {
        // A composite: other glyphs, each moved (and maybe scaled) into place.
        constexpr unsigned kWords = 0x1, kXyValues = 0x2, kScale = 0x8, kMore = 0x20,
                           kXyScale = 0x40, kTwoByTwo = 0x80;
        std::size_t p = at + 10;
        unsigned flags = 0;
        // The parts follow one another until one lacks kMore. In a file cut short the flags read
        // as 0, so the loop still ends.
        do {
            flags = U16(f, p);
            const unsigned part = U16(f, p + 2);
            p += 4;
            double a1 = 0, a2 = 0;
            if (flags & kWords) {
                a1 = S16(f, p);
                a2 = S16(f, p + 2);
                p += 4;
            } else {
                a1 = static_cast<std::int8_t>(U8(f, p));
                a2 = static_cast<std::int8_t>(U8(f, p + 1));
                p += 2;
            }
            // Signed fixed point with 14 fraction bits: 0x4000 is 1.0 and 0xC000 is -1.0.
            auto f2dot14 = [&](std::size_t q) { return S16(f, q) / 16384.0; };
            Place inner;
            if (flags & kScale) {
                inner.xx = inner.yy = f2dot14(p);
                p += 2;
            } else if (flags & kXyScale) {
                inner.xx = f2dot14(p);
                inner.yy = f2dot14(p + 2);
                p += 4;
            } else if (flags & kTwoByTwo) {
                inner.xx = f2dot14(p);
                inner.xy = f2dot14(p + 2);
                inner.yx = f2dot14(p + 4);
                inner.yy = f2dot14(p + 6);
                p += 8;
            }
            // Components placed by matching points are rare in text faces: left unmoved.
            if (flags & kXyValues) {
                inner.dx = a1;
                inner.dy = a2;
            }
            // The inner transform applies first, then the outer, so the part's offset is itself
            // scaled by the parent: an inner dx of 40 under a parent of scale 0.5 and dx 100 gives
            // 120.
            Place combined;
            combined.xx = place.xx * inner.xx + place.yx * inner.xy;
            combined.xy = place.xy * inner.xx + place.yy * inner.xy;
            combined.yx = place.xx * inner.yx + place.yx * inner.yy;
            combined.yy = place.xy * inner.yx + place.yy * inner.yy;
            combined.dx = place.xx * inner.dx + place.yx * inner.dy + place.dx;
            combined.dy = place.xy * inner.dx + place.yy * inner.dy + place.dy;
            AddGlyph(f, part, pen, combined, edges, depth + 1);
        } while (flags & kMore);
        return;
    }

    std::vector<unsigned> ends(static_cast<std::size_t>(contours));
    for (int c = 0; c < contours; ++c) {
        ends[c] = U16(f, at + 10 + 2 * std::size_t(c));
    }
    // Each entry is the index of a contour's last point, so the last one plus 1 is the number of
    // points.
    const std::size_t count = contours == 0 ? 0 : std::size_t{ends.back()} + 1;
    std::size_t p = at + 10 + 2 * std::size_t(contours);
    p += 2 + U16(f, p);  // the hinting instructions, unused
    std::vector<unsigned> flags;
    flags.reserve(count);
    while (flags.size() < count && p < f.data.size()) {
        const unsigned flag = U8(f, p++);
        // Bit 0x8 says that the next byte counts further copies: flag 0x09 followed by 3 covers
        // four points. Copies beyond count are dropped.
        unsigned repeat = (flag & 0x8) ? U8(f, p++) : 0;
        flags.push_back(flag);
        while (repeat-- > 0 && flags.size() < count) {
            flags.push_back(flag);
        }
    }
    if (flags.size() < count) {
        return;
    }
    // Coordinates are deltas: a byte with its sign in the flag, a repeat, or a signed word.
    auto read = [&](unsigned shortBit, unsigned sameBit) {
        std::vector<double> values(count);
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // The second bit has two meanings. With the short bit it is the sign, so a byte of 20
            // without it moves by -20; alone it means the coordinate is unchanged and takes no
            // bytes.
            if (flags[i] & shortBit) {
                const int delta = static_cast<int>(U8(f, p++));
                value += (flags[i] & sameBit) ? delta : -delta;
            } else if (!(flags[i] & sameBit)) {
                value += S16(f, p);
                p += 2;
            }
            values[i] = value;
        }
        return values;
    };
    // Both calls advance the same p, and the file stores all x values before the y values, so
    // these two lines must stay in this order.
    const std::vector<double> xs = read(0x2, 0x10);
    const std::vector<double> ys = read(0x4, 0x20);
    std::size_t begin = 0;
    for (const unsigned end : ends) {
        std::vector<OutlinePoint> points;
        for (std::size_t i = begin; i <= end && i < count; ++i) {
            points.push_back({ToPixels(pen, place, xs[i], ys[i]), (flags[i] & 0x1) != 0});
        }
        AddContour(edges, points);
        begin = std::size_t{end} + 1;
    }
}

// Code points of a UTF-8 string; a malformed byte stands for itself.
std::vector<std::uint32_t> Decode(const std::string& text) {
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow. A plain ASCII byte or a stray continuation
        // byte gives 0 and is taken as it is, as is a lead whose sequence runs past the end of the
        // text.
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (extra == 0 || i + extra >= text.size()) {
            codes.push_back(lead);
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: 5, 4 or 3 for one, two or three further bytes.
        // C3 A9 gives 3, then 3 << 6 | 0x29, which is 0xE9.
        std::uint32_t code = lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        codes.push_back(code);
        i += 1 + extra;
    }
    return codes;
}

// Fills the outline's nonzero area: per sub-row, the crossings in order, and the covered spans
// added to the pixels they overlap.
void Fill(const std::vector<Edge>& edges, FONT_Line& line) {
    std::vector<double> row(static_cast<std::size_t>(line.width) + 1);
    std::vector<std::pair<double, int>> crossings;
    for (int y = 0; y < line.height; ++y) {
        std::fill(row.begin(), row.end(), 0.0);
        for (int s = 0; s < kSubRows; ++s) {
            // Sub-rows are sampled at their middles, the first at y + 1/32.
            const double sy = y + (s + 0.5) / kSubRows;
            crossings.clear();
            for (const Edge& e : edges) {
                // Half-open ranges count a corner shared by two edges once, not twice. A
                // horizontal edge matches neither test, so the division below never meets a zero
                // height.
                const bool down = e.from.y <= sy && sy < e.to.y;
                const bool up = e.to.y <= sy && sy < e.from.y;
                if (down || up) {
                    const double t = (sy - e.from.y) / (e.to.y - e.from.y);
                    crossings.push_back({e.from.x + t * (e.to.x - e.from.x), down ? 1 : -1});
                }
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            double spanStart = 0;
            for (const auto& [x, direction] : crossings) {
                const int before = winding;
                winding += direction;
                if (before == 0 && winding != 0) {
                    spanStart = x;
                } else if (before != 0 && winding == 0) {
                    // Ink beyond the left or right side of the bitmap is cut off here, which keeps
                    // px inside the row.
                    const double a = std::clamp(spanStart, 0.0, double(line.width));
                    const double b = std::clamp(x, 0.0, double(line.width));
                    for (int px = static_cast<int>(a); px < line.width && px < b; ++px) {
                        // Each pixel gets the width of its overlap with the span: from 2.25 to
                        // 4.5, pixel 2 gets 0.75, pixel 3 gets 1 and pixel 4 gets 0.5.
                        row[px] += std::min(b, px + 1.0) - std::max(a, double(px));
                    }
                }
            }
        }
        for (int x = 0; x < line.width; ++x) {
            // A fully covered pixel has gathered 1 from each sub-row, so the division brings it to
            // 1; the limit takes off any rounding excess.
            line.coverage[static_cast<std::size_t>(y) * line.width + x] =
                static_cast<float>(std::min(1.0, row[x] / kSubRows));
        }
    }
}

}  // namespace

int FONT_Load(const char* path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string(path) + ": " + std::strerror(errno);
        return -1;
    }
    Face f;
    f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::size_t head = FindTable(f, "head");
    const std::size_t hhea = FindTable(f, "hhea");
    const std::size_t maxp = FindTable(f, "maxp");
    f.glyf = FindTable(f, "glyf");
    f.loca = FindTable(f, "loca");
    f.hmtx = FindTable(f, "hmtx");
    const std::size_t cmap = FindTable(f, "cmap");
    if (head == 0 || hhea == 0 || maxp == 0 || f.glyf == 0 || f.loca == 0 || f.hmtx == 0 ||
        cmap == 0) {
        error = std::string(path) + ": not a TrueType font with outlines";
        return -1;
    }
    f.cmap = FindUnicodeMap(f, cmap);
    f.unitsPerEm = static_cast<int>(U16(f, head + 18));
    f.longLoca = S16(f, head + 50);
    f.ascender = S16(f, hhea + 4);
    f.descender = S16(f, hhea + 6);
    f.hMetrics = static_cast<int>(U16(f, hhea + 34));
    f.glyphs = static_cast<int>(U16(f, maxp + 4));
    // Later code depends on these: it divides by unitsPerEm and takes 1 from hMetrics.
    if (f.cmap == 0 || f.unitsPerEm == 0 || f.hMetrics == 0) {
        error = std::string(path) + ": no Unicode character map or metrics";
        return -1;
    }
    // The font is added only once it has passed every check, so a failed load uses up no handle.
    Faces.push_back(std::move(f));
    return static_cast<int>(Faces.size()) - 1;
}

double FONT_Advance(int font, const std::string& text, double pixelsPerEm) {
    // A handle that was never given out, -1 included, makes at() throw std::out_of_range.
    const Face& f = Faces.at(static_cast<std::size_t>(font));
    double units = 0;
    for (const std::uint32_t code : Decode(text)) {
        // Advances are summed in font units and scaled once at the end. No kerning is applied,
        // here or in FONT_Render, so the two agree.
        units += AdvanceOf(f, GlyphOf(f, code));
    }
    return units * pixelsPerEm / f.unitsPerEm;
}

FONT_Line FONT_Render(int font, const std::string& text, double pixelsPerEm) {
    const Face& f = Faces.at(static_cast<std::size_t>(font));
    const double scale = pixelsPerEm / f.unitsPerEm;
    FONT_Line line;
    line.advance = FONT_Advance(font, text, pixelsPerEm);
    line.originX = kPad;
    // Rounding up keeps the ascender inside the bitmap: 1900 units of 2048 at 16 pixels is 14.8,
    // so the baseline is 2 + 15 = 17. A descender of -500 then adds 4 and the padding 2, for a
    // height of 23.
    line.baseline = kPad + static_cast<int>(std::ceil(f.ascender * scale));
    line.width = static_cast<int>(std::ceil(line.advance)) + 2 * kPad;
    line.height = line.baseline + static_cast<int>(std::ceil(-f.descender * scale)) + kPad;
    line.coverage.assign(static_cast<std::size_t>(line.width) * line.height, 0.0f);

    // The whole line's edges are filled together, so where neighbouring glyphs wound the same way
    // overlap, the area is covered once instead of added twice.
    std::vector<Edge> edges;
    Pen pen{scale, double(line.originX), double(line.baseline)};
    for (const std::uint32_t code : Decode(text)) {
        const unsigned glyph = GlyphOf(f, code);
        AddGlyph(f, glyph, pen, Place{}, edges, 0);
        // The pen keeps its fraction of a pixel, so spacing errors do not build up along the line.
        pen.x += AdvanceOf(f, glyph) * scale;
    }
    Fill(edges, line);
    return line;
}
