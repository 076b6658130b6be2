// Draws the demo's default 640 x 480 picture and writes it as raw RGB to the path it is given.
//
//   make_picture OUTPUT.raw REGULAR.ttf BOLD.ttf desktop|windows|web
//   make_picture --lines desktop|windows|web      (prints the panel's text, a line each)
//
// A night sky over a glowing grid floor, the title above, and a framed panel over the band
// whose text reads as rolling credits: what the demo is, and the keys and the way to a picture
// of your own that the build it is drawn for has. The panel's background gives every band row
// its own colour, so any frame tells the roll.
#include "effect/effect.h"
#include "tools/color.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int BAND_ROWS = FFX_BAND_BOTTOM - FFX_BAND_TOP;
constexpr double PI = 3.14159265358979323846;
// Where the floor meets the sky, behind the panel.
constexpr int HORIZON = 300;
// The panel's frame around the band, in pixels.
constexpr int FRAME = 12;
// The frame-rate text is white at the top-left corner: no stars there.
constexpr int TEXT_CORNER_RIGHT = 170;
constexpr int TEXT_CORNER_BOTTOM = 28;

double Smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The picture being drawn, in floating point until it is written out.
std::vector<Color> Canvas(std::size_t{WIDTH} * HEIGHT);

Color& At(int x, int y) {
    return Canvas[static_cast<std::size_t>(y) * WIDTH + x];
}

void Blend(int x, int y, Color c, double alpha) {
    if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT || alpha <= 0) {
        return;
    }
    At(x, y) = Mix(At(x, y), c, std::min(alpha, 1.0));
}

void Add(int x, int y, Color c, double amount) {
    if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) {
        return;
    }
    Color& p = At(x, y);
    p = {p.r + c.r * amount, p.g + c.g * amount, p.b + c.b * amount};
}

// Colour stops down a gradient: positions rising from 0 to 1.
Color Gradient(const std::vector<std::pair<double, Color>>& stops, double t) {
    if (t <= stops.front().first) {
        return stops.front().second;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].first) {
            const double span = stops[i].first - stops[i - 1].first;
            return Mix(stops[i - 1].second, stops[i].second,
                       Smooth((t - stops[i - 1].first) / span));
        }
    }
    return stops.back().second;
}

// A pseudo-random sequence of its own, so that the stars are the same on every build.
std::uint32_t Seed = 20260321;
double Random() {
    Seed = Seed * 1664525u + 1013904223u;
    return (Seed >> 8) / double(1u << 24);
}

// ---- the sky and the floor -----------------------------------------------------------------

void DrawSky() {
    const std::vector<std::pair<double, Color>> stops = {
        {0.0, {4, 3, 20}}, {0.45, {26, 10, 58}}, {0.8, {86, 26, 104}}, {1.0, {170, 52, 128}}};
    for (int y = 0; y < HORIZON; ++y) {
        const Color c = Gradient(stops, double(y) / HORIZON);
        for (int x = 0; x < WIDTH; ++x) {
            At(x, y) = c;
        }
    }
    // Stars: thinning towards the horizon's haze, a few bright ones with a glint.
    for (int i = 0; i < 170; ++i) {
        const double x = Random() * WIDTH;
        const double y = Random() * Random() * (HORIZON - 40);
        const double bright = 0.25 + 0.75 * Random() * Random();
        if (x < TEXT_CORNER_RIGHT && y < TEXT_CORNER_BOTTOM) {
            continue;
        }
        const Color tint = Mix({255, 255, 255}, {190, 210, 255}, Random());
        const int ix = static_cast<int>(x);
        const int iy = static_cast<int>(y);
        const double fx = x - ix;
        const double fy = y - iy;
        Blend(ix, iy, tint, bright * (1 - fx) * (1 - fy));
        Blend(ix + 1, iy, tint, bright * fx * (1 - fy));
        Blend(ix, iy + 1, tint, bright * (1 - fx) * fy);
        Blend(ix + 1, iy + 1, tint, bright * fx * fy);
        if (bright > 0.8) {
            for (int d = 1; d <= 3; ++d) {
                const double glint = bright * 0.5 / d;
                Blend(ix - d, iy, tint, glint);
                Blend(ix + 1 + d, iy, tint, glint);
                Blend(ix, iy - d, tint, glint);
                Blend(ix, iy + 1 + d, tint, glint);
            }
        }
    }
}

// Distance from (x, y) to the line through a and b.
double DistanceToLine(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    return std::abs((x - ax) * dy - (y - ay) * dx) / std::sqrt(dx * dx + dy * dy);
}

// A dark floor under a glowing grid in perspective, vanishing at the horizon's centre.
void DrawFloor() {
    const Color line = {255, 70, 200};
    const double depth = HEIGHT - HORIZON;
    for (int y = HORIZON; y < HEIGHT; ++y) {
        const double near = (y - HORIZON) / depth;
        const Color ground = Mix({46, 10, 66}, {10, 3, 22}, Smooth(near));
        for (int x = 0; x < WIDTH; ++x) {
            At(x, y) = ground;
        }
    }
    // The rows across: evenly spaced on the ground, so ever closer towards the horizon.
    for (double distance = 2.0; distance < 60; distance += 0.55) {
        const double row = HORIZON + 2 * depth / distance;
        const double width = 0.6 + 2.0 / distance * 1.4;
        for (int y = std::max(HORIZON, int(row - 4)); y < std::min(HEIGHT, int(row + 5)); ++y) {
            const double near = (y - HORIZON) / depth;
            const double d = std::abs(y + 0.5 - row);
            const double core = std::clamp(width - d + 0.5, 0.0, 1.0);
            const double glow = std::max(0.0, 1 - d / 4) * 0.25;
            const double alpha = (core + glow) * (0.25 + 0.75 * near);
            for (int x = 0; x < WIDTH; ++x) {
                Blend(x, y, line, alpha);
            }
        }
    }
    // The rows along: lines through the vanishing point.
    for (int j = -14; j <= 14; ++j) {
        const double bottomX = WIDTH / 2.0 + j * 64.0;
        for (int y = HORIZON; y < HEIGHT; ++y) {
            const double near = (y - HORIZON) / depth;
            const double x0 = WIDTH / 2.0 + (bottomX - WIDTH / 2.0) * (y + 0.5 - HORIZON) / depth;
            for (int x = int(x0) - 5; x <= int(x0) + 5; ++x) {
                const double d =
                    DistanceToLine(x + 0.5, y + 0.5, WIDTH / 2.0, HORIZON, bottomX, HEIGHT);
                const double core = std::clamp(0.6 + 1.2 * near - d + 0.5, 0.0, 1.0);
                const double glow = std::max(0.0, 1 - d / 4) * 0.25;
                Blend(x, y, line, (core + glow) * (0.2 + 0.8 * near));
            }
        }
    }
    // The horizon glows where the sky meets the floor.
    for (int y = HORIZON - 14; y < HORIZON + 14; ++y) {
        const double d = std::abs(y + 0.5 - HORIZON) / 14;
        for (int x = 0; x < WIDTH; ++x) {
            Add(x, y, {255, 120, 200}, 0.35 * (1 - d) * (1 - d));
        }
    }
}

// ---- fonts --------------------------------------------------------------------------------

// A line of text as coverage, 0 (none) to 1 (fully inside a glyph), rows top to bottom.
// The pen starts at (originX, baseline) inside the bitmap; advance is the line's width.
struct Line {
    int width = 0;
    int height = 0;
    int originX = 0;
    int baseline = 0;
    double advance = 0;
    std::vector<float> coverage;
};

// Room around the ink for the shadow's offset and rounding.
constexpr int PAD = 2;

FT_Library Library = nullptr;
// The font files' bytes, read here so that a missing file is refused with the system's reason;
// FreeType reads its faces from them until the end.
std::vector<std::vector<char>> FontFiles;

// Opens the font file at path as face; false with error saying why.
bool LoadFont(const char* path, FT_Face& face, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    const std::vector<char>& data = FontFiles.emplace_back(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
    // Outlines to draw at any size, and a Unicode map for the UTF-8 text.
    if (FT_New_Memory_Face(Library, reinterpret_cast<const FT_Byte*>(data.data()),
                           static_cast<FT_Long>(data.size()), 0, &face) != 0 ||
        !FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        error = std::string(path) + ": not a TrueType font with outlines";
        return false;
    }
    return true;
}

// Code points of a UTF-8 string; a malformed byte stands for itself.
std::vector<std::uint32_t> Decode(const std::string& text) {
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (extra == 0 || i + extra >= text.size()) {
            codes.push_back(lead);
            ++i;
            continue;
        }
        std::uint32_t code = lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        codes.push_back(code);
        i += 1 + extra;
    }
    return codes;
}

// The line of UTF-8 text in face at em pixels to the em, unhinted, each glyph at its exact pen
// position; characters the face lacks are left out.
Line Render(FT_Face face, const std::string& text, double em) {
    struct Ink {
        std::vector<std::uint8_t> gray;
        int width, rows, left, top;  // left and top from the pen's start on the baseline
    };
    std::vector<Ink> inks;
    FT_Set_Char_Size(face, 0, std::lround(em * 64), 72, 72);
    double pen = 0;
    for (const std::uint32_t code : Decode(text)) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        FT_Fixed units = 0;
        if (glyph == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) != 0 ||
            FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            continue;
        }
        // The outline moved by the pen's fraction of a pixel, the bitmap by its whole pixels.
        const FT_GlyphSlot slot = face->glyph;
        const double whole = std::floor(pen);
        FT_Outline_Translate(&slot->outline, std::lround((pen - whole) * 64), 0);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            Ink ink{{},
                    int(bitmap.width),
                    int(bitmap.rows),
                    int(whole) + slot->bitmap_left,
                    -slot->bitmap_top};
            for (int y = 0; y < ink.rows; ++y) {
                const std::uint8_t* row = bitmap.buffer + std::ptrdiff_t{y} * bitmap.pitch;
                ink.gray.insert(ink.gray.end(), row, row + ink.width);
            }
            inks.push_back(std::move(ink));
        }
        pen += double(units) * em / face->units_per_EM;
    }

    int left = 0, top = 0, right = static_cast<int>(std::ceil(pen)), bottom = 0;
    for (const Ink& ink : inks) {
        left = std::min(left, ink.left);
        top = std::min(top, ink.top);
        right = std::max(right, ink.left + ink.width);
        bottom = std::max(bottom, ink.top + ink.rows);
    }
    Line line;
    line.advance = pen;
    line.originX = PAD - left;
    line.baseline = PAD - top;
    line.width = right - left + 2 * PAD;
    line.height = bottom - top + 2 * PAD;
    line.coverage.assign(static_cast<std::size_t>(line.width) * line.height, 0.0f);
    // Where neighbours share a pixel their parts of it add up.
    for (const Ink& ink : inks) {
        for (int y = 0; y < ink.rows; ++y) {
            for (int x = 0; x < ink.width; ++x) {
                float& c = line.coverage[static_cast<std::size_t>(line.baseline + ink.top + y) *
                                             line.width +
                                         line.originX + ink.left + x];
                c = std::min(1.0f, c + ink.gray[std::size_t(y) * ink.width + x] / 255.0f);
            }
        }
    }
    return line;
}

// ---- text ----------------------------------------------------------------------------------

FT_Face Regular = nullptr;
FT_Face Bold = nullptr;

enum class Align { Left, Centre, Right };

// Blurs a coverage map in place, three box passes each way, radius r.
void Blur(std::vector<float>& map, int width, int height, int r) {
    std::vector<float> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int axis = 0; axis < 2; ++axis) {
            const int length = axis == 0 ? width : height;
            const int lines = axis == 0 ? height : width;
            line.resize(static_cast<std::size_t>(length));
            for (int l = 0; l < lines; ++l) {
                auto cell = [&](int i) -> float& {
                    return axis == 0 ? map[static_cast<std::size_t>(l) * width + i]
                                     : map[static_cast<std::size_t>(i) * width + l];
                };
                for (int i = 0; i < length; ++i) {
                    double sum = 0;
                    for (int k = -r; k <= r; ++k) {
                        const int at = i + k;
                        sum += (at >= 0 && at < length) ? cell(at) : 0.0f;
                    }
                    line[i] = static_cast<float>(sum / (2 * r + 1));
                }
                for (int i = 0; i < length; ++i) {
                    cell(i) = line[i];
                }
            }
        }
    }
}

struct Placed {
    Line line;
    int left;  // where the bitmap's column 0 lands
    int top;   // where its row 0 lands
};

Placed Place(FT_Face font, const std::string& text, double em, double x, int baseline,
             Align align) {
    Placed p{Render(font, text, em), 0, 0};
    const double start = align == Align::Left     ? x
                         : align == Align::Centre ? x - p.line.advance / 2
                                                  : x - p.line.advance;
    p.left = static_cast<int>(std::lround(start)) - p.line.originX;
    p.top = baseline - p.line.baseline;
    return p;
}

template <typename Paint>
void Stamp(const Placed& p, const std::vector<float>& coverage, int dx, int dy, Paint paint) {
    for (int y = 0; y < p.line.height; ++y) {
        for (int x = 0; x < p.line.width; ++x) {
            const float c = coverage[static_cast<std::size_t>(y) * p.line.width + x];
            if (c > 0) {
                const int px = p.left + x + dx;
                const int py = p.top + y + dy;
                paint(px, py, c);
            }
        }
    }
}

// A line of text in one colour over a soft dark shadow.
void Text(FT_Face font, const std::string& text, double em, double x, int baseline, Align align,
          Color color) {
    const Placed p = Place(font, text, em, x, baseline, align);
    Stamp(p, p.line.coverage, 1, 1, [](int px, int py, float c) {
        Blend(px, py, {4, 2, 12}, 0.7 * c);
    });
    Stamp(p, p.line.coverage, 0, 0, [&](int px, int py, float c) { Blend(px, py, color, c); });
}

// The title: a chrome-and-sunset fill, a dark rim, a drop shadow and a pink glow behind.
void DrawTitle() {
    constexpr double EM = 96;
    constexpr int BASELINE = 104;
    Placed p = Place(Bold, "bandroll", EM, WIDTH / 2.0, BASELINE, Align::Centre);
    // A margin around the ink for the glow and the rim.
    constexpr int MARGIN = 24;
    const int w = p.line.width + 2 * MARGIN;
    const int h = p.line.height + 2 * MARGIN;
    std::vector<float> ink(static_cast<std::size_t>(w) * h, 0.0f);
    for (int y = 0; y < p.line.height; ++y) {
        for (int x = 0; x < p.line.width; ++x) {
            ink[static_cast<std::size_t>(y + MARGIN) * w + x + MARGIN] =
                p.line.coverage[static_cast<std::size_t>(y) * p.line.width + x];
        }
    }
    p.line.coverage = ink;
    p.line.width = w;
    p.line.height = h;
    p.left -= MARGIN;
    p.top -= MARGIN;

    std::vector<float> glow = ink;
    Blur(glow, w, h, 7);
    Stamp(p, glow, 0, 4, [](int px, int py, float c) { Add(px, py, {255, 60, 170}, 0.55 * c); });
    std::vector<float> shadow = ink;
    Blur(shadow, w, h, 2);
    Stamp(p, shadow, 6, 7, [](int px, int py, float c) { Blend(px, py, {6, 2, 16}, 0.8 * c); });
    // The rim: the ink grown by two pixels.
    std::vector<float> rim(ink.size(), 0.0f);
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            float most = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (dx * dx + dy * dy <= 5) {
                        most = std::max(most, ink[static_cast<std::size_t>(y + dy) * w + x + dx]);
                    }
                }
            }
            rim[static_cast<std::size_t>(y) * w + x] = most;
        }
    }
    Stamp(p, rim, 0, 0, [](int px, int py, float c) { Blend(px, py, {40, 8, 60}, c); });

    // Chrome above a sharp horizon line across the letters, sunset below it.
    const double capTop = BASELINE - EM * 0.73;
    const double middle = BASELINE - EM * 0.36;
    const std::vector<std::pair<double, Color>> upper = {
        {0.0, {255, 255, 250}}, {0.7, {190, 225, 255}}, {1.0, {110, 150, 235}}};
    const std::vector<std::pair<double, Color>> lower = {
        {0.0, {255, 240, 150}}, {0.45, {255, 150, 60}}, {1.0, {245, 60, 140}}};
    Stamp(p, ink, 0, 0, [&](int px, int py, float c) {
        const double y = py + 0.5;
        const Color fill = y < middle ? Gradient(upper, (y - capTop) / (middle - capTop))
                                      : Gradient(lower, (y - middle) / (BASELINE + 2 - middle));
        Blend(px, py, fill, c);
    });
    // A thin light edge along the horizon line, as on polished metal.
    Stamp(p, ink, 0, 0, [&](int px, int py, float c) {
        if (py == static_cast<int>(middle)) {
            Blend(px, py, {255, 255, 255}, 0.7 * c);
        }
    });
}

void DrawSubtitle() {
    Text(Regular, "one band of the picture, rolling upward, one row per frame", 17, WIDTH / 2.0,
         140, Align::Centre, {214, 200, 255});
}

// ---- the panel over the band ---------------------------------------------------------------

// The panel's colour at a band row: a slow loop of dark hues, the same at its top and bottom so
// that the wrap shows no seam, and a different colour on every row.
Color BandColor(int row) {
    const double a = 2 * PI * row / BAND_ROWS;
    return {48 + 40 * std::cos(a), 26 + 20 * std::sin(a + 1.2), 92 + 44 * std::sin(a)};
}

// Brighter towards the panel's middle; the same for every row, so rows stay apart.
double BandGlow(int x) {
    const double t =
        (x - (FFX_BAND_LEFT + FFX_BAND_RIGHT) / 2.0) / (FFX_BAND_RIGHT - FFX_BAND_LEFT);
    return 22 * (1 - 4 * t * t);
}

void DrawPanel() {
    const int left = FFX_BAND_LEFT - FRAME;
    const int top = FFX_BAND_TOP - FRAME;
    const int right = FFX_BAND_RIGHT + FRAME;
    const int bottom = FFX_BAND_BOTTOM + FRAME;
    // Its shadow on the floor.
    for (int y = bottom; y < bottom + 24; ++y) {
        for (int x = left - 8; x < right + 8; ++x) {
            const double fade = 1 - (y - bottom) / 24.0;
            const double edge = std::min({1.0, (x - left + 8) / 16.0, (right + 8 - x) / 16.0});
            Blend(x, y, {0, 0, 0}, 0.6 * fade * fade * edge);
        }
    }
    // The frame: brushed metal lit from above, bevelled at both edges.
    for (int y = top; y < bottom; ++y) {
        const Color metal =
            Gradient({{0.0, {214, 214, 236}}, {0.5, {128, 124, 160}}, {1.0, {62, 56, 92}}},
                     double(y - top) / (bottom - top));
        for (int x = left; x < right; ++x) {
            const int edge = std::min({x - left, right - 1 - x, y - top, bottom - 1 - y});
            const int inner = std::min({FFX_BAND_LEFT - 1 - x, x - FFX_BAND_RIGHT,
                                        FFX_BAND_TOP - 1 - y, y - FFX_BAND_BOTTOM});
            if (inner < 0 && x >= FFX_BAND_LEFT && x < FFX_BAND_RIGHT && y >= FFX_BAND_TOP &&
                y < FFX_BAND_BOTTOM) {
                continue;
            }
            Color c = metal;
            if (edge < 2) {
                const bool upperLeft = x - left < 2 || y - top < 2;
                c = upperLeft ? Mix(c, {255, 255, 255}, 0.55) : Mix(c, {0, 0, 0}, 0.5);
            } else if (inner < 2) {
                const bool lowerRight = x - FFX_BAND_RIGHT >= 0 || y - FFX_BAND_BOTTOM >= 0;
                c = lowerRight ? Mix(c, {255, 255, 255}, 0.45) : Mix(c, {0, 0, 0}, 0.55);
            }
            At(x, y) = c;
        }
    }
    for (int row = 0; row < BAND_ROWS; ++row) {
        const Color base = BandColor(row);
        for (int x = FFX_BAND_LEFT; x < FFX_BAND_RIGHT; ++x) {
            const double glow = BandGlow(x);
            At(x, FFX_BAND_TOP + row) = {base.r + glow, base.g + glow * 0.6, base.b + glow};
        }
    }
}

using Keys = std::vector<std::pair<const char*, const char*>>;

// What the panel says in one build: its keys and how a picture of your own gets there.
struct Credits {
    const char* build;
    Keys keys;
    std::vector<const char*> picture;
};

// The keys every build has: the program's own.
const std::pair<const char*, const char*> SPACE_KEY = {"SPACE", "frame rate on or off"};
// The desktop programs' keys, on Linux and on Windows (bandroll.exe).
const Keys DESKTOP_KEYS = {SPACE_KEY,
                           {"ESC", "quit"},
                           {"F11 or Alt+Enter", "full screen or window"},
                           {"F10", "scale: fit, integer, stretch"},
                           {"F12", "save a screenshot"},
                           {"F3", "frame-timing graph"}};

const Credits CREDITS[] = {
    // The desktop program on Linux.
    {"desktop", DESKTOP_KEYS, {"open any picture with bandroll,", "or drop it on the window"}},
    // Windows' folder holds both programs and this one picture: bandroll.exe has the desktop's
    // keys, bandroll-ddraw.exe (the design's own program) only SPACE and ESC and image.raw.
    {"windows",
     DESKTOP_KEYS,
     {"open any picture with bandroll, or drop it on the window;",
      "bandroll-ddraw.exe has SPACE and ESC, and shows image.raw"}},
    // The page: the browser's full screen, the page's own button and drops.
    {"web",
     {SPACE_KEY,
      {"ESC", "quit (twice in full screen)"},
      {"click or a key", "full screen"},
      {"tap", "show the buttons"}},
     {"the \u201cOpen picture\u2026\u201d button,", "or drop a picture on the page"}},
};

const Credits* FindCredits(const char* build) {
    for (const Credits& credits : CREDITS) {
        if (std::strcmp(credits.build, build) == 0) {
            return &credits;
        }
    }
    return nullptr;
}

// The largest size up to em at which text is no wider than width.
double Fitting(FT_Face font, const std::string& text, double em, double width) {
    while (em > 10 && Render(font, text, em).advance > width) {
        em -= 0.5;
    }
    return em;
}

// The credits: what rolls, then the build's keys and its way to a picture of your own, spread
// down the band.
void DrawCredits(const Credits& credits) {
    const Color gold = {255, 214, 110};
    const Color white = {240, 238, 250};
    const Color key = {130, 230, 255};
    const double centre = (FFX_BAND_LEFT + FFX_BAND_RIGHT) / 2.0;
    const double width = FFX_BAND_RIGHT - FFX_BAND_LEFT - 24;
    const double keyColumn = 300;
    auto row = [](int baseline) { return FFX_BAND_TOP + baseline; };
    Text(Bold, "bandroll, a rolling-band demo", 18, centre, row(21), Align::Centre, gold);
    Text(Regular, "It wraps every 247 frames; the rest stands still.", 16, centre, row(41),
         Align::Centre, white);
    // Fewer keys leave more room between the rows.
    const int step = credits.keys.size() > 4 ? 20 : 24;
    int baseline = 67;
    for (const auto& [name, what] : credits.keys) {
        Text(Bold, name, 16, keyColumn - 8, row(baseline), Align::Right, key);
        Text(Regular, what, 16, keyColumn + 8, row(baseline), Align::Left, white);
        baseline += step;
    }
    baseline = 193;
    Text(Bold, "Your own picture", 16, centre, row(baseline), Align::Centre, gold);
    for (const char* line : credits.picture) {
        baseline += 20;
        Text(Regular, line, Fitting(Regular, line, 16, width), centre, row(baseline), Align::Centre,
             white);
    }
}

// The panel's text, as a test reads it: the keys, then the way to a picture.
void PrintCredits(const Credits& credits) {
    for (const auto& [name, what] : credits.keys) {
        std::printf("%s: %s\n", name, what);
    }
    for (const char* line : credits.picture) {
        std::printf("%s\n", line);
    }
}

// ---- writing it out ------------------------------------------------------------------------

std::uint8_t Picture[WIDTH * HEIGHT * 3];

void Quantise() {
    for (std::size_t i = 0; i < Canvas.size(); ++i) {
        const Color c = Canvas[i];
        Picture[3 * i] = static_cast<std::uint8_t>(std::lround(std::clamp(c.r, 0.0, 255.0)));
        Picture[3 * i + 1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.g, 0.0, 255.0)));
        Picture[3 * i + 2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.b, 0.0, 255.0)));
    }
}

// The band's rows as drawn must all differ; say which two do not.
bool BandRowsDiffer() {
    std::set<std::vector<std::uint8_t>> seen;
    for (int y = FFX_BAND_TOP; y < FFX_BAND_BOTTOM; ++y) {
        const std::uint8_t* start = Picture + (y * WIDTH + FFX_BAND_LEFT) * 3;
        if (!seen.emplace(start, start + (FFX_BAND_RIGHT - FFX_BAND_LEFT) * 3).second) {
            std::fprintf(stderr, "make_picture: band row %d repeats an earlier row\n", y);
            return false;
        }
    }
    return true;
}

bool Write(const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_picture: cannot create %s: %s\n", path, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(Picture, sizeof Picture, 1, file) == 1;
    const int writeErrno = errno;
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_picture: cannot write %s: %s\n", path,
                     std::strerror(written ? errno : writeErrno));
        // A half-written picture must not pass for a good one; devices are left alone.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored)) {
            std::remove(path);
        }
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--lines") == 0 && FindCredits(argv[2]) != nullptr) {
        PrintCredits(*FindCredits(argv[2]));
        return 0;
    }
    if (argc != 5 || FindCredits(argv[4]) == nullptr) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT.raw REGULAR.ttf BOLD.ttf desktop|windows|web\n"
                     "       %s --lines desktop|windows|web\n",
                     argv[0], argv[0]);
        return 2;
    }
    if (FT_Init_FreeType(&Library) != 0) {
        std::fprintf(stderr, "make_picture: FreeType cannot start\n");
        return 1;
    }
    std::string error;
    if (!LoadFont(argv[2], Regular, error) || !LoadFont(argv[3], Bold, error)) {
        std::fprintf(stderr, "make_picture: %s\n", error.c_str());
        return 1;
    }
    DrawSky();
    DrawFloor();
    DrawTitle();
    DrawSubtitle();
    DrawPanel();
    DrawCredits(*FindCredits(argv[4]));
    Quantise();
    if (!BandRowsDiffer()) {
        return 1;
    }
    return Write(argv[1]) ? 0 : 1;
}
