// The end-to-end test's picture and its judge of screenshots: writes a test picture, and checks
// that a screenshot shows that picture with its band rolled by some offset.
//
//   e2e_frames picture FILE
//   e2e_frames check SHOT.rgb WIDTH HEIGHT PICTURE (frame | text | band) [X Y W H]
//   e2e_frames count SHOT.rgb WIDTH HEIGHT X Y W H RRGGBB
//   e2e_frames segments COUNT BYTES
//   e2e_frames alpha WINDOW.xwd
//
// A screenshot is raw 8-bit RGB of the whole screen. The frame must fill the largest centred
// area keeping 4:3, scaled nearest-neighbour, black around. "frame": every pixel as expected,
// at a whole scale; "text": the same, except that the top-left corner holds white text;
// "band": only the band is looked at, at any scale (another window may cover the rest). On success
// it prints "offset N", the band's roll, and exits 0; otherwise it says what is wrong and exits 1.
// X Y W H name the frame's area instead, for the other scale modes and windows. "count" prints
// how many pixels of the rectangle have the colour RRGGBB (hex). With E2E_CHANNEL_SLACK=N in the
// environment each channel may be off by up to N, for displays of other depths. "segments"
// stands for another client of the X server: it makes COUNT System V shared-memory segments of
// BYTES bytes each, filled with 0xAA, prints "held" and keeps them until it is killed; they go
// with the IPC namespace it is run in (a test's own). "alpha" reads a window's xwd dump at 32
// bits a pixel and prints how many pixels are not opaque (top byte not 0xFF).
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// The rolled band, right and bottom exclusive.
constexpr int BAND_LEFT = 40;
constexpr int BAND_TOP = 168;
constexpr int BAND_RIGHT = 600;
constexpr int BAND_BOTTOM = 415;
constexpr int BAND_HEIGHT = BAND_BOTTOM - BAND_TOP;
// Where the frame-rate text may be: wider and taller than "9999.9 fps" in a 16-pixel font.
constexpr int TEXT_RIGHT = 160;
constexpr int TEXT_BOTTOM = 24;
constexpr int MIN_WHITE_PIXELS = 20;

using Rgb = std::uint32_t;  // 0x00RRGGBB
constexpr Rgb WHITE = 0xFFFFFF;

// How far each channel may be off: 0 unless E2E_CHANNEL_SLACK says more, for displays that
// keep fewer bits than 8 (15, 16) or more (30, rounded back to 8 by the screenshot).
int ChannelSlack() {
    const char* slack = std::getenv("E2E_CHANNEL_SLACK");
    return slack != nullptr ? std::atoi(slack) : 0;
}
const int SLACK = ChannelSlack();

bool Same(Rgb shown, Rgb expected) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int difference = static_cast<int>((shown >> shift) & 0xFF) -
                         static_cast<int>((expected >> shift) & 0xFF);
        if (difference > SLACK || difference < -SLACK) {
            return false;
        }
    }
    return true;
}

// Every pixel differs from every other, no band row repeats, and nothing near the top-left
// corner is white.
Rgb PicturePixel(int x, int y) {
    int r = x & 0xFF;
    int g = y & 0xFF;
    int b = 0x40 + ((x >> 8) << 4) + ((y >> 8) << 2);
    return static_cast<Rgb>(r << 16 | g << 8 | b);
}

bool WritePicture(const char* path) {
    std::vector<unsigned char> bytes;
    bytes.reserve(WIDTH * HEIGHT * 3);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            Rgb p = PicturePixel(x, y);
            bytes.push_back(static_cast<unsigned char>(p >> 16));
            bytes.push_back(static_cast<unsigned char>(p >> 8));
            bytes.push_back(static_cast<unsigned char>(p));
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<std::vector<Rgb>> ReadRgb(const char* path, std::size_t pixels) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() != pixels * 3) {
        std::printf("%s holds %zu bytes, not %zu\n", path, bytes.size(), pixels * 3);
        return std::nullopt;
    }
    std::vector<Rgb> rgb(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[i] = static_cast<Rgb>(bytes[3 * i] << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2]);
    }
    return rgb;
}

struct Screen {
    const std::vector<Rgb>& pixels;
    int width;
    int height;
    int left;
    int top;
    int area_width;
    int area_height;

    // The factor when both sides are the same whole multiple of the frame's, else 0.
    int WholeScale() const {
        int scale = area_width / WIDTH;
        return area_width == scale * WIDTH && area_height == scale * HEIGHT ? scale : 0;
    }

    Rgb At(int sx, int sy) const { return pixels[static_cast<std::size_t>(sy) * width + sx]; }

    // Visits the screen pixels showing frame pixel (x, y): its whole square at a whole scale,
    // otherwise the one at its centre, where nearest-neighbour sampling cannot disagree.
    template <typename Visit>
    bool AllShowing(int x, int y, Visit visit) const {
        int scale = WholeScale();
        if (scale == 0) {
            return visit(At(left + (2 * x + 1) * area_width / (2 * WIDTH),
                            top + (2 * y + 1) * area_height / (2 * HEIGHT)));
        }
        for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
                if (!visit(At(left + x * scale + dx, top + y * scale + dy))) {
                    return false;
                }
            }
        }
        return true;
    }
};

// The frame's source row shown at frame row y when the band is rolled by offset.
int SourceRow(int y, int offset) {
    if (y < BAND_TOP || y >= BAND_BOTTOM) {
        return y;
    }
    return BAND_TOP + (y - BAND_TOP + offset) % BAND_HEIGHT;
}

bool InBand(int x, int y) {
    return x >= BAND_LEFT && x < BAND_RIGHT && y >= BAND_TOP && y < BAND_BOTTOM;
}

int BandMismatches(const Screen& screen, const std::vector<Rgb>& picture, int offset) {
    int wrong = 0;
    for (int y = BAND_TOP; y < BAND_BOTTOM; ++y) {
        for (int x = BAND_LEFT; x < BAND_RIGHT; ++x) {
            Rgb expected = picture[static_cast<std::size_t>(SourceRow(y, offset)) * WIDTH + x];
            if (!screen.AllShowing(x, y, [&](Rgb p) { return Same(p, expected); })) {
                ++wrong;
            }
        }
    }
    return wrong;
}

std::optional<int> FindOffset(const Screen& screen, const std::vector<Rgb>& picture) {
    for (int offset = 0; offset < BAND_HEIGHT; ++offset) {
        if (BandMismatches(screen, picture, offset) == 0) {
            return offset;
        }
    }
    return std::nullopt;
}

struct Area {
    long x;
    long y;
    long width;
    long height;
};

int Check(const char* shot_path, int width, int height, const char* picture_path,
          const std::string& mode, std::optional<Area> given) {
    auto shot = ReadRgb(shot_path, static_cast<std::size_t>(width) * height);
    auto picture_bytes = ReadRgb(picture_path, static_cast<std::size_t>(WIDTH) * HEIGHT);
    if (!shot || !picture_bytes) {
        return 1;
    }
    const std::vector<Rgb>& picture = *picture_bytes;
    // The largest centred area that keeps 4:3, as the backend draws it.
    long area_width = width;
    long area_height = static_cast<long>(width) * HEIGHT / WIDTH;
    if (area_height > height) {
        area_height = height;
        area_width = static_cast<long>(height) * WIDTH / HEIGHT;
    }
    Area area{(width - area_width) / 2, (height - area_height) / 2, area_width, area_height};
    if (given) {
        area = *given;
        area_width = area.width;
        area_height = area.height;
        if (area.x < 0 || area.y < 0 || area.x + area.width > width ||
            area.y + area.height > height || area.width <= 0 || area.height <= 0) {
            std::printf("the area lies outside the %dx%d screen\n", width, height);
            return 1;
        }
    }
    Screen screen{*shot,
                  width,
                  height,
                  static_cast<int>(area.x),
                  static_cast<int>(area.y),
                  static_cast<int>(area_width),
                  static_cast<int>(area_height)};

    std::optional<int> offset = FindOffset(screen, picture);
    if (!offset) {
        std::printf("the band shows the picture rolled by no offset (%d pixels off unrolled)\n",
                    BandMismatches(screen, picture, 0));
        return 1;
    }
    if (mode == "band") {
        std::printf("offset %d\n", *offset);
        return 0;
    }
    if (screen.WholeScale() == 0) {
        std::printf("a %dx%d screen scales the frame by no whole factor: only the band is judged\n",
                    width, height);
        return 1;
    }

    int wrong = 0;
    int white = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            if (InBand(x, y)) {
                continue;
            }
            if (mode == "text" && x < TEXT_RIGHT && y < TEXT_BOTTOM) {
                screen.AllShowing(x, y, [&](Rgb p) {
                    white += Same(p, WHITE);
                    return true;
                });
                continue;
            }
            Rgb expected = picture[static_cast<std::size_t>(y) * WIDTH + x];
            if (!screen.AllShowing(x, y, [&](Rgb p) { return Same(p, expected); })) {
                if (wrong++ == 0) {
                    std::printf("first wrong pixel: frame (%d, %d)\n", x, y);
                }
            }
        }
    }
    int not_black = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool inside = x >= screen.left && x < screen.left + area_width && y >= screen.top &&
                          y < screen.top + area_height;
            not_black += !inside && (*shot)[static_cast<std::size_t>(y) * width + x] != 0;
        }
    }
    if (wrong != 0 || not_black != 0 || (mode == "text" && white < MIN_WHITE_PIXELS)) {
        std::printf(
            "%d frame pixels wrong outside the band, %d around the frame not black, "
            "%d white text pixels\n",
            wrong, not_black, white);
        return 1;
    }
    std::printf("offset %d\n", *offset);
    return 0;
}

int Count(const char* shot_path, int width, int height, Area rect, const char* colour) {
    auto shot = ReadRgb(shot_path, static_cast<std::size_t>(width) * height);
    if (!shot) {
        return 1;
    }
    Rgb wanted = static_cast<Rgb>(std::strtoul(colour, nullptr, 16));
    long count = 0;
    for (long y = std::max(0L, rect.y); y < std::min<long>(height, rect.y + rect.height); ++y) {
        for (long x = std::max(0L, rect.x); x < std::min<long>(width, rect.x + rect.width); ++x) {
            count += (*shot)[static_cast<std::size_t>(y) * width + x] == wanted;
        }
    }
    std::printf("%ld\n", count);
    return 0;
}

// The xwd header's 32-bit big-endian fields used here, by index.
constexpr int XWD_HEADER_SIZE = 0;
constexpr int XWD_WIDTH = 4;
constexpr int XWD_HEIGHT = 5;
constexpr int XWD_BYTE_ORDER = 7;
constexpr int XWD_BITS_PER_PIXEL = 11;
constexpr int XWD_BYTES_PER_LINE = 12;
constexpr int XWD_COLOURS = 19;
constexpr int XWD_FIELDS = 25;
constexpr long XWD_COLOUR_BYTES = 12;

int NotOpaque(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto field = [&](int i) {
        const unsigned char* f = bytes.data() + 4 * i;
        return static_cast<long>(std::uint32_t{f[0]} << 24 | std::uint32_t{f[1]} << 16 |
                                 std::uint32_t{f[2]} << 8 | f[3]);
    };
    if (bytes.size() < 4 * XWD_FIELDS || field(XWD_BITS_PER_PIXEL) != 32) {
        std::printf("%s is no xwd dump at 32 bits a pixel\n", path);
        return 1;
    }
    const long start = field(XWD_HEADER_SIZE) + field(XWD_COLOURS) * XWD_COLOUR_BYTES;
    const long width = field(XWD_WIDTH);
    const long height = field(XWD_HEIGHT);
    const long line = field(XWD_BYTES_PER_LINE);
    if (start + height * line > static_cast<long>(bytes.size())) {
        std::printf("%s is cut short\n", path);
        return 1;
    }
    // Byte order 0: least significant byte first, so the top byte is each pixel's last.
    const long top = field(XWD_BYTE_ORDER) == 0 ? 3 : 0;
    long count = 0;
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            count += bytes[static_cast<std::size_t>(start + y * line + 4 * x + top)] != 0xFF;
        }
    }
    std::printf("%ld\n", count);
    return 0;
}

int HoldSegments(int count, long bytes) {
    for (int i = 0; i < count; ++i) {
        const int id = shmget(IPC_PRIVATE, static_cast<std::size_t>(bytes), IPC_CREAT | 0666);
        void* memory = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (memory == reinterpret_cast<void*>(-1)) {
            std::perror("segments");
            return 1;
        }
        std::memset(memory, 0xAA, static_cast<std::size_t>(bytes));
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "picture") == 0) {
        return WritePicture(argv[2]) ? 0 : 1;
    }
    if ((argc == 7 || argc == 11) && std::strcmp(argv[1], "check") == 0) {
        std::optional<Area> area;
        if (argc == 11) {
            area = Area{std::atol(argv[7]), std::atol(argv[8]), std::atol(argv[9]),
                        std::atol(argv[10])};
        }
        return Check(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5], argv[6], area);
    }
    if (argc == 10 && std::strcmp(argv[1], "count") == 0) {
        return Count(
            argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
            Area{std::atol(argv[5]), std::atol(argv[6]), std::atol(argv[7]), std::atol(argv[8])},
            argv[9]);
    }
    if (argc == 3 && std::strcmp(argv[1], "alpha") == 0) {
        return NotOpaque(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "segments") == 0) {
        return HoldSegments(std::atoi(argv[2]), std::atol(argv[3]));
    }
    std::fprintf(stderr,
                 "usage: %s picture FILE | segments COUNT BYTES | alpha WINDOW.xwd | check "
                 "SHOT.rgb WIDTH HEIGHT PICTURE "
                 "(frame|text|band) [X Y W H] | count SHOT.rgb WIDTH HEIGHT X Y W H RRGGBB\n",
                 argv[0]);
    return 2;
}
