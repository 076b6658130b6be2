// Draws the desktop icon at build time: the default picture's centre square, shrunk to a PNG.
//
//   make_icon PICTURE.raw SIZE OUTPUT.png
//   make_icon PICTURE.raw SIZE OUTPUT.inc   (the RGB bytes as C++ initialisers, for embedding)
//
// PICTURE is raw 640 x 480 RGB; the icon is its middle 480 x 480 square, each icon pixel the
// average of the picture pixels it covers, so text and fine lines blend instead of aliasing.
#include <png.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSquare = kHeight;
constexpr int kSquareLeft = (kWidth - kSquare) / 2;
constexpr int kMinSize = 16;
constexpr int kMaxSize = 256;
constexpr std::size_t kPictureBytes = std::size_t{kWidth} * kHeight * 3;

// The icon pixels, rows top to bottom, RGB.
std::vector<png_byte> Shrink(const std::vector<char>& picture, int size) {
    std::vector<png_byte> icon(static_cast<std::size_t>(size) * size * 3);
    for (int iy = 0; iy < size; ++iy) {
        const int top = iy * kSquare / size;
        const int bottom = (iy + 1) * kSquare / size;
        for (int ix = 0; ix < size; ++ix) {
            const int left = kSquareLeft + ix * kSquare / size;
            const int right = kSquareLeft + (ix + 1) * kSquare / size;
            long sum[3] = {0, 0, 0};
            for (int y = top; y < bottom; ++y) {
                for (int x = left; x < right; ++x) {
                    const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += static_cast<unsigned char>(picture[at + c]);
                    }
                }
            }
            const long count = static_cast<long>(bottom - top) * (right - left);
            png_byte* out = &icon[(static_cast<std::size_t>(iy) * size + ix) * 3];
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<png_byte>((sum[c] + count / 2) / count);
            }
        }
    }
    return icon;
}

// The bytes as "0x12, ..." lines, for a C++ array the program embeds (the window's icon).
bool WriteInitialisers(const std::vector<png_byte>& bytes, const char* path) {
    constexpr std::size_t kPerLine = 16;
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::fprintf(out, "0x%02x,%c", bytes[i], (i + 1) % kPerLine == 0 ? '\n' : ' ');
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PICTURE.raw SIZE OUTPUT.png\n", argv[0]);
        return 2;
    }
    int size = 0;
    const char* sizeEnd = argv[2] + std::strlen(argv[2]);
    auto [end, parsed] = std::from_chars(argv[2], sizeEnd, size);
    if (parsed != std::errc() || end != sizeEnd || size < kMinSize || size > kMaxSize) {
        std::fprintf(stderr, "make_icon: size %s is not a whole number from %d to %d\n", argv[2],
                     kMinSize, kMaxSize);
        return 2;
    }

    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_icon: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::vector<char> picture((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (picture.size() != kPictureBytes) {
        std::fprintf(stderr, "make_icon: %s holds %zu bytes, not a %d x %d RGB picture\n", argv[1],
                     picture.size(), kWidth, kHeight);
        return 1;
    }

    std::vector<png_byte> icon = Shrink(picture, size);
    const std::string_view output = argv[3];
    if (output.size() > 4 && output.substr(output.size() - 4) == ".inc") {
        return WriteInitialisers(icon, argv[3]) ? 0 : 1;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, argv[3], 0, icon.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[3], image.message);
        return 1;
    }
    return 0;
}
