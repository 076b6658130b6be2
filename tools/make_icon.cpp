// Draws bandroll's icon at build time from the default picture, at any size from 16 to 256.
//
//   make_icon PICTURE.raw SIZE OUTPUT.png             (RGBA, rounded corners)
//   make_icon PICTURE.raw SIZE OUTPUT.inc             (RGB bytes as C++ initialisers)
//   make_icon PICTURE.raw SIZE,SIZE,... OUTPUT.ico    (one image per size, for Windows)
//
// PICTURE is raw 640 x 480 RGB. The icon is a shape that reads at 16 pixels, in the picture's
// own colours: its sky-to-floor gradient behind, a framed band across the middle in the band's
// colours, and an arrow rolling up in it. The shapes sit on a 16-unit grid, so at every
// multiple of 16 pixels their edges fall on pixel edges and stay sharp.
#include "effect/effect.h"
#include "tools/color.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr std::size_t PICTURE_BYTES = std::size_t{WIDTH} * HEIGHT * 3;
constexpr int MIN_SIZE = 16;
constexpr int MAX_SIZE = 256;
// Samples per pixel along each side, for the round corners and the arrow's slopes.
constexpr int SAMPLES = 8;

// The picture's mean colour over rows [top, bottom) and columns [left, right).
Color Mean(const std::vector<char>& picture, int top, int bottom, int left, int right) {
    double sum[3] = {0, 0, 0};
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * WIDTH + x) * 3;
            for (int c = 0; c < 3; ++c) {
                sum[c] += static_cast<unsigned char>(picture[at + c]);
            }
        }
    }
    const double count = double(bottom - top) * (right - left);
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

// One icon: RGBA rows top to bottom.
struct Icon {
    int size;
    std::vector<std::uint8_t> rgba;
};

// The colour at (u, v), both from 0 to 16 across the icon, and whether it is inside the icon's
// rounded square (always, when square).
struct Painter {
    const std::vector<char>& picture;
    bool square;

    // The picture's colour at height v of the icon, sky at the top, floor at the bottom: the
    // mean of a tall slice of rows, so that its lines and text blend into a smooth gradient.
    Color Background(double v) const {
        constexpr int SLICE = 48;
        const int row = std::clamp(static_cast<int>(v / 16 * HEIGHT), 0, HEIGHT - 1);
        return Mean(picture, std::max(0, row - SLICE), std::min(HEIGHT, row + SLICE), 0, WIDTH);
    }
    // The band's colour at t from its top (0) to its bottom (1), from its left edge, where the
    // panel's text never reaches.
    Color Band(double t) const {
        constexpr int ROWS = FFX_BAND_BOTTOM - FFX_BAND_TOP;
        const int row = FFX_BAND_TOP + std::clamp(static_cast<int>(t * ROWS), 0, ROWS - 1);
        return Mean(picture, row, row + 1, FFX_BAND_LEFT, FFX_BAND_LEFT + 12);
    }

    bool Inside(double u, double v) const {
        if (square) {
            return true;
        }
        constexpr double RADIUS = 3;
        const double du = std::max({RADIUS - u, u - (16 - RADIUS), 0.0});
        const double dv = std::max({RADIUS - v, v - (16 - RADIUS), 0.0});
        return du * du + dv * dv <= RADIUS * RADIUS;
    }

    Color At(double u, double v, const std::vector<Color>& rows,
             const std::vector<Color>& band) const {
        // The band's frame: light metal above, darker below, around the band's colours.
        constexpr double FRAME_TOP = 3, FRAME_BOTTOM = 13, FRAME_LEFT = 1, FRAME_RIGHT = 15;
        constexpr double INNER_TOP = 4, INNER_BOTTOM = 12, INNER_LEFT = 2, INNER_RIGHT = 14;
        const auto pick = [](const std::vector<Color>& list, double t) {
            return list[std::clamp(static_cast<std::size_t>(t * list.size()), std::size_t{0},
                                   list.size() - 1)];
        };
        if (u < FRAME_LEFT || u >= FRAME_RIGHT || v < FRAME_TOP || v >= FRAME_BOTTOM) {
            return pick(rows, v / 16);
        }
        if (u < INNER_LEFT || u >= INNER_RIGHT || v < INNER_TOP || v >= INNER_BOTTOM) {
            return Mix({226, 226, 244}, {84, 78, 120},
                       (v - FRAME_TOP) / (FRAME_BOTTOM - FRAME_TOP));
        }
        // The arrow: a head from (4, 9) to (12, 9) up to (8, 5), its stem 2 wide down to 11.
        const double head = 9, apex = 5;
        const bool in_head = v >= apex && v < head && std::abs(u - 8) <= v - apex;
        const bool in_stem = v >= head && v < 11 && u >= 7 && u < 9;
        if (in_head || in_stem) {
            return {255, 214, 110};
        }
        return pick(band, (v - INNER_TOP) / (INNER_BOTTOM - INNER_TOP));
    }
};

Icon Draw(const std::vector<char>& picture, int size, bool square) {
    const Painter painter{picture, square};
    // The colours looked up per sample, taken once: 64 background rows, 32 band rows.
    std::vector<Color> rows(64), band(32);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = painter.Background((i + 0.5) * 16 / rows.size());
    }
    for (std::size_t i = 0; i < band.size(); ++i) {
        band[i] = painter.Band((i + 0.5) / band.size());
    }
    Icon icon{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    const double unit = 16.0 / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double sum[3] = {0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const double u = (x + (sx + 0.5) / SAMPLES) * unit;
                    const double v = (y + (sy + 0.5) / SAMPLES) * unit;
                    const Color c = painter.At(u, v, rows, band);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    covered += painter.Inside(u, v) ? 1 : 0;
                }
            }
            // The colour is the whole square's even where the corners make it transparent,
            // so that every form of the icon has the same colours (the window's has no alpha).
            std::uint8_t* out = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            constexpr double ALL = SAMPLES * SAMPLES;
            for (int c = 0; c < 3; ++c) {
                out[c] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(sum[c] / ALL, 0.0, 255.0)));
            }
            out[3] = static_cast<std::uint8_t>(covered * 255 / (SAMPLES * SAMPLES));
        }
    }
    return icon;
}

bool Fail(const char* what, const char* path, const char* reason) {
    std::fprintf(stderr, "make_icon: cannot %s %s: %s\n", what, path, reason);
    return false;
}

bool WriteBytes(const std::vector<std::uint8_t>& bytes, const char* path) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return Fail("write", path, std::strerror(errno));
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        return Fail("write", path, std::strerror(errno));
    }
    return true;
}

bool EncodePng(const Icon& icon, std::vector<std::uint8_t>& png) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(icon.size);
    image.height = static_cast<png_uint_32>(icon.size);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    if (png_image_write_to_memory(&image, nullptr, &bytes, 0, icon.rgba.data(), 0, nullptr) == 0) {
        return false;
    }
    png.resize(bytes);
    return png_image_write_to_memory(&image, png.data(), &bytes, 0, icon.rgba.data(), 0, nullptr) !=
           0;
}

// The RGB bytes as "0x12, ..." lines, for a C++ array a program embeds (the window's icon).
bool WriteInitialisers(const Icon& icon, const char* path) {
    std::string text;
    char item[8];
    std::size_t written = 0;
    for (std::size_t i = 0; i < icon.rgba.size(); ++i) {
        if (i % 4 == 3) {
            continue;
        }
        std::snprintf(item, sizeof item, "0x%02x,%c", icon.rgba[i],
                      ++written % 16 == 0 ? '\n' : ' ');
        text += item;
    }
    return WriteBytes(std::vector<std::uint8_t>(text.begin(), text.end()), path);
}

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(value & 0xFF);
    out.push_back(value >> 8 & 0xFF);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// An icon image as Windows' .ico holds it below 256 pixels: a 32-bit DIB, rows bottom up in
// BGRA, twice the height (the colour rows, then an AND mask of 1 bit a pixel, unused with alpha).
std::vector<std::uint8_t> Dib(const Icon& icon) {
    const std::size_t mask_row = (static_cast<std::size_t>(icon.size) + 31) / 32 * 4;
    std::vector<std::uint8_t> dib;
    Put32(dib, 40);
    Put32(dib, icon.size);
    Put32(dib, icon.size * 2);
    Put16(dib, 1);
    Put16(dib, 32);
    Put32(dib, 0);
    Put32(dib, static_cast<std::uint32_t>(icon.size * icon.size * 4 + mask_row * icon.size));
    for (int i = 0; i < 4; ++i) {
        Put32(dib, 0);
    }
    for (int y = icon.size - 1; y >= 0; --y) {
        for (int x = 0; x < icon.size; ++x) {
            const std::uint8_t* p = &icon.rgba[(static_cast<std::size_t>(y) * icon.size + x) * 4];
            dib.insert(dib.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    dib.resize(dib.size() + mask_row * icon.size, 0);
    return dib;
}

// The .ico file: its header, one directory entry per image, then the images (PNG at 256
// pixels, where Windows takes one, DIBs below).
bool WriteIco(const std::vector<Icon>& icons, const char* path) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const Icon& icon : icons) {
        std::vector<std::uint8_t> image;
        if (icon.size == 256) {
            if (!EncodePng(icon, image)) {
                return Fail("encode", path, "libpng failed");
            }
        } else {
            image = Dib(icon);
        }
        images.push_back(std::move(image));
    }
    std::vector<std::uint8_t> ico;
    Put16(ico, 0);
    Put16(ico, 1);
    Put16(ico, static_cast<unsigned>(icons.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * icons.size());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const std::uint8_t side = static_cast<std::uint8_t>(icons[i].size % 256);
        ico.insert(ico.end(), {side, side, 0, 0});
        Put16(ico, 1);
        Put16(ico, 32);
        Put32(ico, static_cast<std::uint32_t>(images[i].size()));
        Put32(ico, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) {
        ico.insert(ico.end(), image.begin(), image.end());
    }
    return WriteBytes(ico, path);
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// The sizes "16,32,48" as numbers, each from MIN_SIZE to MAX_SIZE.
bool ParseSizes(std::string_view text, std::vector<int>& sizes) {
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        int size = 0;
        auto [end, parsed] = std::from_chars(item.data(), item.data() + item.size(), size);
        if (item.empty() || parsed != std::errc() || end != item.data() + item.size() ||
            size < MIN_SIZE || size > MAX_SIZE) {
            return false;
        }
        sizes.push_back(size);
        if (comma == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PICTURE.raw SIZE[,SIZE...] OUTPUT.png|.inc|.ico\n",
                     argv[0]);
        return 2;
    }
    const std::string_view output = argv[3];
    const bool ico = EndsWith(output, ".ico");
    std::vector<int> sizes;
    if (!ParseSizes(argv[2], sizes) || (!ico && sizes.size() != 1)) {
        std::fprintf(stderr, "make_icon: size %s is not %s from %d to %d\n", argv[2],
                     ico ? "a list of whole numbers" : "a whole number", MIN_SIZE, MAX_SIZE);
        return 2;
    }

    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_icon: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::vector<char> picture((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (picture.size() != PICTURE_BYTES) {
        std::fprintf(stderr, "make_icon: %s holds %zu bytes, not a %d x %d RGB picture\n", argv[1],
                     picture.size(), WIDTH, HEIGHT);
        return 1;
    }

    // A window's own icon is drawn whole: the window system frames it.
    const bool inc = EndsWith(output, ".inc");
    std::vector<Icon> icons;
    for (int size : sizes) {
        icons.push_back(Draw(picture, size, inc));
    }
    if (ico) {
        return WriteIco(icons, argv[3]) ? 0 : 1;
    }
    if (inc) {
        return WriteInitialisers(icons[0], argv[3]) ? 0 : 1;
    }
    std::vector<std::uint8_t> png;
    if (!EncodePng(icons[0], png)) {
        Fail("encode", argv[3], "libpng failed");
        return 1;
    }
    return WriteBytes(png, argv[3]) ? 0 : 1;
}
