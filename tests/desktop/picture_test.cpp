// The user's own picture: every format the decoder takes, made here by its own library or a
// small encoder, fitted and checked pixel for pixel; the three fits on 4:3, wide and tall
// pictures against a reference; the real filter; EXIF orientation; and every bad input refused
// with its reason, at start-up and dropped.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop/handoff.h"
#include "platform/desktop/note.h"
#include "platform/desktop/options.h"
#include "platform/desktop/picture.h"
#include "platform/desktop/picture_run.h"
#include "platform/desktop/policy.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture in memory, packed RGB rows.
struct Picture {
    int width;
    int height;
    Bytes rgb;
    // The result points into rgb and copies nothing, so the Picture has to outlive it. Rows follow
    // each other without padding, hence width * 3 bytes from one to the next.
    PIC_Image image() const { return PIC_Image{rgb.data(), width, height, width * 3, 3, 1}; }
};

// Smooth in both directions, so that any real filter gives back the same values.
Picture Gradient(int width, int height) {
    // The cast comes first so that the whole product is computed in size_t, not in int.
    Picture p{width, height, Bytes(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Dividing by width - 1 makes the last column exactly 255; both sides must therefore
            // be at least 2, or this divides by zero.
            px[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            px[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            // Falls along the diagonal from 200 to a little over 50, so a flip or swapped channels
            // would change the picture.
            px[2] = static_cast<std::uint8_t>(200 - (x + y) * 150 / (width + height));
        }
    }
    return p;
}

constexpr std::uint8_t RED[3] = {255, 0, 0};
constexpr std::uint8_t GREEN[3] = {0, 255, 0};
constexpr std::uint8_t BLUE[3] = {0, 0, 255};
constexpr std::uint8_t WHITE[3] = {255, 255, 255};
constexpr std::uint8_t BLACK[3] = {0, 0, 0};

// Four flat quadrants: red, green over blue, white.
Picture Quadrants(int width, int height) {
    Picture p{width, height, Bytes(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Halves are rounded down, so with an odd size the right and lower quadrants get the
            // extra column or row.
            const std::uint8_t* c =
                y < height / 2 ? (x < width / 2 ? RED : GREEN) : (x < width / 2 ? BLUE : WHITE);
            std::memcpy(&p.rgb[(static_cast<std::size_t>(y) * width + x) * 3], c, 3);
        }
    }
    return p;
}

// Three flat bands along the longer side: red, green, blue.
Picture Bands(int width, int height) {
    Picture p{width, height, Bytes(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Gives 0, 1 or 2. For 1600 wide, columns 0 to 533 are red, 534 to 1066 green and the
            // rest blue. A square picture is split left to right.
            const int along = width >= height ? x * 3 / width : y * 3 / height;
            const std::uint8_t* c = along == 0 ? RED : along == 1 ? GREEN : BLUE;
            std::memcpy(&p.rgb[(static_cast<std::size_t>(y) * width + x) * 3], c, 3);
        }
    }
    return p;
}

// Works on fitted frames only, since the row length is PIC_WIDTH whatever the source's width was.
// The pointer is good for as long as the frame is.
const std::uint8_t* At(const Bytes& frame, int x, int y) {
    return &frame[(static_cast<std::size_t>(y) * PIC_WIDTH + x) * 3];
}

// The largest difference of the three channels, not their sum: a limit of 2 means that no channel
// is off by more than 2. The bytes are promoted to int, so the subtraction may go below zero
// before abs.
int Difference(const std::uint8_t* a, const std::uint8_t* b) {
    int most = 0;
    for (int c = 0; c < 3; ++c) {
        most = std::max(most, std::abs(a[c] - b[c]));
    }
    return most;
}

Bytes Fitted(const Picture& picture, PIC_Fit fit) {
    // The frame starts as 0x55, not zero, so that a bar the fit forgot to write shows up as dark
    // grey instead of passing for black.
    Bytes frame(PIC_RAW_BYTES, 0x55);
    // A googletest ASSERT returns without a value and so cannot be used in a function that returns
    // Bytes.
    EXPECT_TRUE(PIC_FitImage(picture.image(), fit, frame.data()));
    return frame;
}

// ---- Encoders: the formats' own libraries, or a few lines where the format is that simple ----

SDL_Surface* Surface(const Picture& p) {
    // The surface uses the picture's own bytes and does not free them, so it must be freed before
    // the picture goes. SDL wants a non-const pointer, though the encoders only read from it.
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgb.data()), p.width,
                                              p.height, 24, p.width * 3, SDL_PIXELFORMAT_RGB24);
}

// Writes through an SDL stream into memory.
Bytes ThroughSdl(const Picture& p, const std::function<int(SDL_Surface*, SDL_RWops*)>& save) {
    // A memory stream cannot grow, so the buffer must hold the largest result: four bytes a pixel
    // and 4096 for headers, 80896 bytes for 160 x 120. A save that ran past it would fail.
    Bytes out(static_cast<std::size_t>(p.width) * p.height * 4 + 4096);
    SDL_Surface* surface = Surface(p);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(save(surface, rw), 0) << SDL_GetError();
    // After the save the stream stands at the end of the file, so its position is the length. It
    // has to be asked before the stream is closed.
    out.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return out;
}

Bytes Png(const Picture& p) {
    // The 0 tells the encoder to leave the stream open, as ThroughSdl still needs its position and
    // closes it itself; the JPEG and BMP encoders pass it for the same reason.
    return ThroughSdl(p, [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SavePNG_RW(s, rw, 0); });
}

Bytes Jpeg(const Picture& p) {
    // Quality 95 keeps the loss small, but it is still a loss, which is why JPEG alone has a
    // tolerance in the format table.
    return ThroughSdl(p,
                      [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SaveJPG_RW(s, rw, 0, 95); });
}

Bytes Bmp(const Picture& p) {
    return ThroughSdl(p, [](SDL_Surface* s, SDL_RWops* rw) { return SDL_SaveBMP_RW(s, rw, 0); });
}

Bytes Tga(const Picture& p) {
    Bytes out;
    // The library hands over the file in pieces, so each call appends. It takes a plain function
    // pointer, which a lambda with captures cannot become; the output therefore travels as the
    // context.
    stbi_write_tga_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::uint8_t*>(data);
            static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes,
                                                 bytes + size);
        },
        &out, p.width, p.height, 3, p.rgb.data());
    return out;
}

Bytes Webp(const Picture& p) {
    std::uint8_t* data = nullptr;
    // The lossless encoder, so that the decoded pixels can be compared exactly. It allocates the
    // buffer itself, which is copied and then given back with WebPFree.
    const std::size_t size =
        WebPEncodeLosslessRGB(p.rgb.data(), p.width, p.height, p.width * 3, &data);
    Bytes out(data, data + size);
    WebPFree(data);
    return out;
}

Bytes Tiff(const Picture& p) {
    // TIFFOpen takes a path, so this encoder goes through a file. The process id in its name keeps
    // test processes running side by side from overwriting each other's.
    const fs::path path = fs::temp_directory_path() / ("picture_test_" + std::to_string(getpid()));
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    // Rows go in from top to bottom, because a compressed strip can only be written in order.
    for (int y = 0; y < p.height; ++y) {
        TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(&p.rgb[y * p.width * 3]), y, 0);
    }
    // Closing writes what is still buffered and the directory with the tags; before that the file
    // is not complete enough to read.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    Bytes out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(path);
    return out;
}

Bytes Pnm(const Picture& p) {
    // The single newline after 255 ends the header; the very next byte is already the first
    // pixel's red.
    const std::string header =
        "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    out.insert(out.end(), p.rgb.begin(), p.rgb.end());
    return out;
}

// Appends the most significant byte first, the order QOI wants: 160 becomes 00 00 00 A0.
void Be32(Bytes* out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Every pixel as QOI_OP_RGB: valid, if not small.
Bytes Qoi(const Picture& p) {
    Bytes out = {'q', 'o', 'i', 'f'};
    Be32(&out, static_cast<std::uint32_t>(p.width));
    Be32(&out, static_cast<std::uint32_t>(p.height));
    // Three channels, then the colour space byte.
    out.push_back(3);
    out.push_back(0);
    for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
        // The tag 0xFE announces a full red, green and blue, so no pixel depends on the one before
        // it.
        out.insert(out.end(), {0xFE, p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]});
    }
    // The fixed eight bytes that end a QOI stream.
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0, 1});
    return out;
}

// A GIF of the quadrants' four colours, two frames (the second all black, never shown): LZW
// codes of three bits, a clear code before every two so that the table never grows.
Bytes Gif(const Picture& p) {
    // The position in this array is the colour's index in the file, so the table written below and
    // the search for each pixel must use the same order.
    const std::uint8_t* palette[4] = {RED, GREEN, BLUE, WHITE};
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    auto le16 = [&out](int v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    le16(p.width);
    le16(p.height);
    // The top bit of 0x81 says that a global table follows, and its low three bits, 1, give the
    // size as 2 to the power 1 + 1, four colours.
    out.insert(out.end(), {0x81, 0, 0});  // a global table of 4 colours
    for (const std::uint8_t* c : palette) {
        out.insert(out.end(), c, c + 3);
    }
    for (int frame = 0; frame < 2; ++frame) {
        out.push_back(0x2C);
        le16(0);
        le16(0);
        le16(p.width);
        le16(p.height);
        out.push_back(0);
        out.push_back(2);  // minimum code size: codes 4 (clear) and 5 (end) follow the colours
        Bytes codes;
        std::uint32_t bits = 0;
        int count = 0;
        // Packs codes from the lowest bit up. A red and a green pixel give the codes 4, 0 and 1: 4
        // + (0 << 3) + (1 << 6) is 0x44, which goes out as one byte and leaves one bit waiting.
        auto put = [&](unsigned code) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                codes.push_back(static_cast<std::uint8_t>(bits));
                bits >>= 8;
                count -= 8;
            }
        };
        for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
            // After a clear the first code adds no table entry and the second adds entry 6. A
            // third would add entry 7, the last that fits three bits, and the decoder would go on
            // to expect four-bit codes.
            if ((i / 3) % 2 == 0) {
                put(4);
            }
            unsigned index = 0;
            for (unsigned k = 0; k < 4; ++k) {
                if (frame == 0 && std::memcmp(&p.rgb[i], palette[k], 3) == 0) {
                    index = k;
                }
            }
            // The second frame is index 3 throughout, so a decoder that returned it instead of the
            // first would be wrong in three of the four quadrants.
            put(frame == 0 ? index : 3);
        }
        put(5);
        // The last bits rarely fill a byte; the unused high bits stay zero.
        if (count > 0) {
            codes.push_back(static_cast<std::uint8_t>(bits));
        }
        // GIF data comes in blocks of at most 255 bytes, each behind its length, and a length of 0
        // ends them. At 160 x 120 there are 28801 codes, which make 10801 bytes: 42 full blocks
        // and one of 91.
        for (std::size_t at = 0; at < codes.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                       codes.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

Bytes Svg(const Picture& p) {
    // The size must be even: 160 gives two halves of 80 that meet on a pixel edge, so nothing is
    // blended and the result can be exact. An odd size would leave the last column or row
    // uncovered.
    const std::string w = std::to_string(p.width / 2);
    const std::string h = std::to_string(p.height / 2);
    const std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(p.width) +
        "\" height=\"" + std::to_string(p.height) + "\">" + "<rect width=\"" + w + "\" height=\"" +
        h + "\" fill=\"#ff0000\"/><rect x=\"" + w + "\" width=\"" + w + "\" height=\"" + h +
        "\" fill=\"#00ff00\"/><rect y=\"" + h + "\" width=\"" + w + "\" height=\"" + h +
        "\" fill=\"#0000ff\"/><rect x=\"" + w + "\" y=\"" + h + "\" width=\"" + w + "\" height=\"" +
        h + "\" fill=\"#ffffff\"/></svg>";
    return Bytes(text.begin(), text.end());
}

// A JPEG with an EXIF block whose orientation is that one, right after its start marker.
Bytes WithOrientation(Bytes jpeg, int orientation) {
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    ExifEntry* entry = exif_entry_new();
    // The entry has to belong to a directory before it is initialized, since libexif finds the
    // byte order through its parents. Initializing then allocates the data that the next call
    // writes to.
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
    // Drops only this function's reference; the directory holds its own, which goes with
    // exif_data_unref below.
    exif_entry_unref(entry);
    unsigned char* block = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &block, &size);
    exif_data_unref(exif);
    // The segment's length is big-endian and counts its own two bytes but not the marker: a block
    // of 50 bytes is written as 00 34, which is 52.
    Bytes app1 = {0xFF, 0xE1, static_cast<std::uint8_t>((size + 2) >> 8),
                  static_cast<std::uint8_t>(size + 2)};
    app1.insert(app1.end(), block, block + size);
    std::free(block);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// ---- Files ----------------------------------------------------------------------------------

class Files : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together give each test its own directory, even when
        // several run at once. Leftovers under that name are removed first.
        dir_ = fs::temp_directory_path() /
               ("picture_test_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "runtime");
        // A runtime directory is meant to be open to its owner alone. The variable set next is
        // also inherited by the program that the bad input test starts.
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    }
    void TearDown() override {
        // Comes first, while the runtime directory and the variable that names it are still there.
        HANDOFF_Discard();
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
        unsetenv("XDG_RUNTIME_DIR");
    }
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const fs::path path = dir_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned. An existing file of that name is
        // replaced.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // What the runtime directory holds: the handoff's directories.
    std::vector<std::string> Runtime() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_ / "runtime")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    fs::path dir_;
};

struct Format {
    const char* name;
    Bytes (*encode)(const Picture&);
    // GIF and SVG use the quadrants because their encoders here can write only those four colours;
    // the others take the gradient, where a misplaced row or a swapped channel shows.
    Picture (*source)(int, int);
    int tolerance;  // the most a channel may differ from the reference
};

TEST_F(Files, EveryFormatIsDecodedAndFittedAsItsPixelsAre) {
    const Format formats[] = {
        {"png", Png, Gradient, 0},  {"jpg", Jpeg, Gradient, 12}, {"bmp", Bmp, Gradient, 0},
        {"tga", Tga, Gradient, 0},  {"webp", Webp, Gradient, 0}, {"tif", Tiff, Gradient, 0},
        {"ppm", Pnm, Gradient, 0},  {"qoi", Qoi, Gradient, 0},   {"gif", Gif, Quadrants, 0},
        {"svg", Svg, Quadrants, 0},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        // A 4:3 source, so that the fit fills the frame at four times the size and no bars hide a
        // decoding error.
        const Picture source = format.source(160, 120);
        const std::string path =
            Write(std::string("picture.") + format.name, format.encode(source));
        Bytes raw;
        std::string reason;
        ASSERT_TRUE(PIC_Load(path, PIC_Fit::FIT, &raw, &reason)) << reason;
        // The loop below reads PIC_RAW_BYTES from raw, so a shorter result must end the test here.
        ASSERT_EQ(raw.size(), PIC_RAW_BYTES);
        // The same fit applied to the pixels that were never encoded: whatever differs comes from
        // the encoding and decoding, not from the scaling.
        const Bytes reference = Fitted(source, PIC_Fit::FIT);
        int most = 0;
        for (std::size_t i = 0; i < PIC_RAW_BYTES; i += 3) {
            most = std::max(most, Difference(&raw[i], &reference[i]));
        }
        EXPECT_LE(most, format.tolerance);
    }
}

// A raw picture is the program's own format: used byte for byte, whatever its name.
TEST_F(Files, ARawPictureIsUsedAsItIs) {
    Bytes raw(PIC_RAW_BYTES);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // As 7 is odd, i * 7 runs through all 256 byte values before it repeats, so a shift, a
        // filter or swapped channels would change the data.
        raw[i] = static_cast<std::uint8_t>(i * 7);
    }
    Bytes loaded;
    std::string reason;
    // Asks for fill, which must make no difference to a raw picture.
    ASSERT_TRUE(PIC_Load(Write("old.png", raw), PIC_Fit::FILL, &loaded, &reason)) << reason;
    EXPECT_EQ(loaded, raw);
}

// Names as users have them: spaces, UTF-8, a leading dash.
TEST_F(Files, NamesWithSpacesOtherScriptsOrADashOpen) {
    for (const char* name : {"my photo.png", "été 写真.png", "-dash.png"}) {
        Bytes raw;
        std::string reason;
        EXPECT_TRUE(PIC_Load(Write(name, Png(Gradient(40, 30))), PIC_Fit::FIT, &raw, &reason))
            << name << ": " << reason;
    }
}

// ---- The fits ---------------------------------------------------------------------------------

// A 4:3 picture a whole multiple of the frame's size comes out as the average of each block:
// twice (the filter alone) and five times (averaged down first, then filtered).
TEST(Fit, AFourByThreePictureIsDownscaledAsAnAreaAverage) {
    for (int factor : {2, 5}) {
        const int width = PIC_WIDTH * factor;
        const Picture big = Gradient(width, PIC_HEIGHT * factor);
        // At 4:3 there is nothing to pad, crop or distort, so all three fits have to give the same
        // frame.
        for (PIC_Fit fit : {PIC_Fit::FIT, PIC_Fit::FILL, PIC_Fit::STRETCH}) {
            SCOPED_TRACE(std::to_string(factor) + "x, " + OPT_FitName(fit));
            const Bytes frame = Fitted(big, fit);
            int most = 0;
            // Two pixels along each edge are left out, because there the filter reaches past the
            // picture and no longer gives the plain average of the block.
            for (int y = 2; y < PIC_HEIGHT - 2; ++y) {
                for (int x = 2; x < PIC_WIDTH - 2; ++x) {
                    std::uint8_t average[3];
                    for (int c = 0; c < 3; ++c) {
                        int sum = 0;
                        for (int dy = 0; dy < factor; ++dy) {
                            for (int dx = 0; dx < factor; ++dx) {
                                sum += big.rgb[(static_cast<std::size_t>(factor * y + dy) * width +
                                                factor * x + dx) *
                                                   3 +
                                               c];
                            }
                        }
                        // Adding half the divisor rounds to the nearest value instead of down:
                        // (sum + 2) / 4 for factor 2 and (sum + 12) / 25 for factor 5.
                        average[c] = static_cast<std::uint8_t>((sum + factor * factor / 2) /
                                                               (factor * factor));
                    }
                    most = std::max(most, Difference(At(frame, x, y), average));
                }
            }
            EXPECT_LE(most, 2);
        }
    }
}

// One-pixel stripes four times too fine for the frame average out to grey: a filter that
// picked pixels would show black or white stripes (aliasing).
TEST(Fit, FineDetailIsFilteredNotPicked) {
    // Four times the frame in both directions, so each output pixel covers two white and two black
    // columns: their average is 127.5, compared below with 128.
    Picture stripes{2560, 1920, Bytes(2560u * 1920 * 3)};
    for (int y = 0; y < 1920; ++y) {
        for (int x = 0; x < 2560; ++x) {
            std::memset(&stripes.rgb[(y * 2560 + x) * 3], x % 2 == 0 ? 255 : 0, 3);
        }
    }
    const Bytes frame = Fitted(stripes, PIC_Fit::FIT);
    const std::uint8_t grey[3] = {128, 128, 128};
    int most = 0;
    // The outermost columns repeat the picture's edge, one stripe.
    for (int y = 0; y < PIC_HEIGHT; ++y) {
        for (int x = 2; x < PIC_WIDTH - 2; ++x) {
            most = std::max(most, Difference(At(frame, x, y), grey));
        }
    }
    EXPECT_LE(most, 2);
}

struct Sample {
    int x;
    int y;
    // Points at one of the constants above or null-free static storage of the same kind, so the
    // tables may keep it without owning it.
    const std::uint8_t* colour;
};
struct FitCase {
    const char* name;
    int width;
    int height;
    PIC_Fit fit;
    std::vector<Sample> samples;
};

// Bands of red, green and blue along the long side: where each lands shows the fit.
TEST(Fit, WideAndTallPicturesFitFillOrStretch) {
    // Wide fill scales by 480 / 400 to 1920 x 480 and keeps the middle 640 columns, just the green
    // band. Tall fill scales by 1.6 to 640 x 2560 and keeps source rows 650 to 950, well inside
    // green. The samples stay several pixels away from the seams, where the filter mixes two
    // colours.
    const FitCase cases[] = {
        // 4:1: fitted 640 x 160 between bars of 160 rows.
        {"wide fit",
         1600,
         400,
         PIC_Fit::FIT,
         {{320, 10, BLACK},
          {320, 150, BLACK},
          {100, 240, RED},
          {320, 240, GREEN},
          {540, 240, BLUE},
          {320, 330, BLACK},
          {320, 470, BLACK}}},
        // The middle third covers the frame.
        {"wide fill",
         1600,
         400,
         PIC_Fit::FILL,
         {{20, 20, GREEN}, {320, 240, GREEN}, {620, 460, GREEN}}},
        {"wide stretch",
         1600,
         400,
         PIC_Fit::STRETCH,
         {{20, 20, RED}, {100, 470, RED}, {320, 240, GREEN}, {620, 10, BLUE}}},
        // 1:4: fitted 120 x 480 between bars of 260 columns.
        {"tall fit",
         400,
         1600,
         PIC_Fit::FIT,
         {{10, 240, BLACK},
          {250, 240, BLACK},
          {320, 60, RED},
          {320, 240, GREEN},
          {320, 420, BLUE},
          {390, 240, BLACK},
          {630, 240, BLACK}}},
        {"tall fill",
         400,
         1600,
         PIC_Fit::FILL,
         {{10, 10, GREEN}, {320, 240, GREEN}, {630, 470, GREEN}}},
        {"tall stretch",
         400,
         1600,
         PIC_Fit::STRETCH,
         {{10, 10, RED}, {630, 150, RED}, {320, 240, GREEN}, {10, 470, BLUE}}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = Fitted(Bands(c.width, c.height), c.fit);
        for (const Sample& s : c.samples) {
            EXPECT_LE(Difference(At(frame, s.x, s.y), s.colour), 2) << s.x << "," << s.y;
        }
    }
}

// Transparency lies over black, as the page draws it.
TEST(Fit, TransparencyShowsBlack) {
    // The vector starts as zeros, so setting red and alpha is enough. The upper 24 rows are opaque
    // and the lower 24 have alpha 128.
    Bytes rgba(64u * 48 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 255;
        rgba[i + 3] = i < rgba.size() / 2 ? 255 : 128;
    }
    Bytes frame(PIC_RAW_BYTES);
    ASSERT_TRUE(
        PIC_FitImage(PIC_Image{rgba.data(), 64, 48, 64 * 4, 4, 1}, PIC_Fit::FIT, frame.data()));
    // Red 255 at alpha 128 over black is 255 * 128 / 255 = 128. The two sampled rows, 100 and 400,
    // lie far from the seam at 240.
    const std::uint8_t half[3] = {128, 0, 0};
    EXPECT_LE(Difference(At(frame, 320, 100), RED), 1);
    EXPECT_LE(Difference(At(frame, 320, 400), half), 1);
}

// A phone's portrait photo is stored on its side with the turn in EXIF: it stands upright.
TEST_F(Files, JpegOrientationTurnsThePictureUpright) {
    struct Case {
        int orientation;
        const std::uint8_t* quadrants[4];  // as seen: top left, top right, bottom left, right
    };
    // The stored picture is red, green over blue, white. Orientation 6 asks for a quarter turn
    // clockwise, which brings the lower left, blue, to the top left; 8 turns the other way and
    // brings green there.
    const Case cases[] = {
        {1, {RED, GREEN, BLUE, WHITE}},
        {6, {BLUE, RED, WHITE, GREEN}},
        {8, {GREEN, WHITE, RED, BLUE}},
    };
    const Bytes jpeg = Jpeg(Quadrants(64, 48));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Bytes raw;
        std::string reason;
        const std::string path = Write("turned.jpg", WithOrientation(jpeg, c.orientation));
        ASSERT_TRUE(PIC_Load(path, PIC_Fit::FIT, &raw, &reason)) << reason;
        // Upright 48 x 64 is fitted 360 x 480 from column 140; 4:3 fills the frame.
        const bool portrait = c.orientation != 1;
        const int left = portrait ? 140 : 0;
        const int width = portrait ? 360 : 640;
        // The centres of the quadrants, as far from the seams as possible: columns 160 and 480 for
        // the upright case, 230 and 410 for the turned ones.
        const int xs[2] = {left + width / 4, left + width * 3 / 4};
        const int ys[2] = {120, 360};
        for (int q = 0; q < 4; ++q) {
            // The low bit of q picks the column and the high bit the row, in the order of the
            // quadrants in the table. JPEG blurs colour, hence the wide limit of 24.
            EXPECT_LE(Difference(At(raw, xs[q % 2], ys[q / 2]), c.quadrants[q]), 24) << q;
        }
        if (portrait) {
            // The bars do not come from the JPEG, so they must be exactly black; columns 100 and
            // 540 lie outside the picture's 140 to 499.
            EXPECT_EQ(Difference(At(raw, 100, 240), BLACK), 0);
            EXPECT_EQ(Difference(At(raw, 540, 240), BLACK), 0);
        }
    }
}

// ---- Bad input ----------------------------------------------------------------------------

// A small PNG whose header (its CRC made right) claims width x height.
Bytes PngClaiming(std::uint32_t width, std::uint32_t height) {
    // The pixel data stays that of the 8 x 8 picture; only the header is changed, so the claim
    // costs a few bytes.
    Bytes png = Png(Gradient(8, 8));
    for (int i = 0; i < 4; ++i) {
        // Width starts at byte 16 and height at byte 20, both big-endian: 60000 is written as 00
        // 00 EA 60.
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 bytes of data, 17 bytes from offset 12, and
    // is stored right behind them at 29. Left as it was, the file could be refused as damaged
    // instead of as too large.
    const uLong crc = crc32(0, &png[12], 17);
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return png;
}

// A lossless WebP's header claiming its largest size, 16383 x 16383 (268 megapixels), and no
// more: stb_image cannot read its header, so the decoder's own request for the pixels is
// what is refused.
Bytes WebpClaimingTheMost() {
    Bytes webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'};
    const Bytes body = {0x2F, 0xFE, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    webp.insert(webp.end(), {static_cast<std::uint8_t>(body.size()), 0, 0, 0});
    webp.insert(webp.end(), body.begin(), body.end());
    // The RIFF size leaves out the first eight bytes, its own field among them, and is known only
    // now: 36 bytes in all give 28. Both sizes fit their lowest byte, so the others stay 0.
    webp[4] = static_cast<std::uint8_t>(webp.size() - 8);
    return webp;
}

struct BadCase {
    const char* name;
    // A function, so that each input is made only when its turn comes, in the directory of the
    // running test.
    std::function<std::string(const fs::path& dir)> make;  // the path to give
    const char* reason;  // what the line must say after the file's name, "" for any reason
};

TEST_F(Files, BadInputIsRefusedWithItsReasonAtStartUpAndWhenDropped) {
    const Bytes png = Png(Gradient(64, 48));
    // Sizes in the messages are in units of 2^20 bytes, rounded up: 60000 x 60000 x 3 bytes are
    // 10299.7 MB and are reported as 10300.
    const BadCase cases[] = {
        {"not an image",
         [&](const fs::path&) {
             return Write("notes.png", {'h', 'i', '\n'});
         },
         "Unsupported image format"},
        {"empty", [&](const fs::path&) { return Write("empty.jpg", {}); }, ""},
        {"truncated",
         [&](const fs::path&) { return Write("cut.png", Bytes(png.begin(), png.begin() + 90)); },
         ""},
        {"truncated JPEG",
         [&](const fs::path&) {
             const Bytes jpeg = Jpeg(Quadrants(64, 48));
             // The first two thirds still begin as a JPEG does, so the file is recognised and what
             // fails is its missing end.
             return Write("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3));
         },
         "the JPEG file ends before its picture does (cut short)"},
        {"corrupt",
         [&](const fs::path&) {
             Bytes broken = png;
             // Spares the first 60 and the last 20 bytes, so signature, header and end chunk stay
             // whole and the damage lies in between. XOR with a value other than 0 changes every
             // byte it touches.
             for (std::size_t i = 60; i < broken.size() - 20; ++i) {
                 broken[i] ^= 0x5A;
             }
             return Write("broken.png", broken);
         },
         ""},
        {"unsupported format",
         [&](const fs::path&) {
             const std::string pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";
             return Write("page.pdf", Bytes(pdf.begin(), pdf.end()));
         },
         "Unsupported image format"},
        {"a directory",
         [](const fs::path& dir) {
             fs::create_directory(dir / "folder.png");
             return (dir / "folder.png").string();
         },
         "Is a directory"},
        {"a FIFO",
         [](const fs::path& dir) {
             // Nothing opens the other end of this FIFO, so an ordinary blocking open for reading
             // would wait for ever.
             mkfifo((dir / "pipe.png").c_str(), 0600);
             return (dir / "pipe.png").string();
         },
         "it is a FIFO, not a picture file"},
        {"a device", [](const fs::path&) { return std::string("/dev/zero"); },
         "it is a device, not a picture file"},
        {"dangling symlink",
         [](const fs::path& dir) {
             fs::create_symlink(dir / "gone.png", dir / "link.png");
             return (dir / "link.png").string();
         },
         "No such file or directory"},
        {"missing", [](const fs::path& dir) { return (dir / "nothing.png").string(); },
         "No such file or directory"},
        {"over 256 MB",
         [&](const fs::path& dir) {
             const std::string path = Write("huge.png", png);
             // One byte over the limit, which rounds up to the 257 MB in the message. Extending
             // the file normally leaves a hole, so it takes hardly any disk space.
             fs::resize_file(path, (std::uint64_t{256} << 20) + 1);
             static_cast<void>(dir);
             return path;
         },
         "at 257 MB it is larger than the 256 MB a picture may be"},
        {"a PNG bomb",
         [&](const fs::path&) { return Write("bomb.png", PngClaiming(60000, 60000)); },
         "its pixels would take 10300 MB, more than the 400 MB a picture may have"},
        {"a WebP bomb", [&](const fs::path&) { return Write("bomb.webp", WebpClaimingTheMost()); },
         "its pixels would take 769 MB, more than the 400 MB a picture may have"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(dir_);
        const std::string name = PIC_ShownName(path);
        Bytes raw;
        std::string reason;
        // A second is enough for a refusal made from the file's kind, size or header, but not for
        // reading an endless device. The steady clock is not moved by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_FALSE(PIC_Load(path, PIC_Fit::FIT, &raw, &reason));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(reason.rfind(name + ": ", 0), 0u) << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // An empty expected reason is found in any text, so this makes sure that something follows
        // the name and the colon.
        EXPECT_GT(reason.size(), name.size() + 2);

        // Dropped: a note says it, the picture in force stays, nothing is handed over.
        EXPECT_FALSE(PRUN_Dropped(path, BACKEND_NowNs()));
        EXPECT_GT(NOTE_Rect(SCALE_Rect{0, 0, 640, 480}, BACKEND_NowNs()).w, 0);
        EXPECT_FALSE(BACKEND_RunAgain(0));
        EXPECT_TRUE(Runtime().empty());

        // At start-up: that line on standard error, exit 1, the box (none on the dummy driver).
        const std::string command = "SDL_VIDEODRIVER=dummy '" BANDROLL_BINARY "' -- '" + path +
                                    "' 2>'" + (dir_ / "err").string() + "'";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code, so WEXITSTATUS counts only once
        // WIFEXITED holds.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == PRUN_FAILED_EXIT) << status;
        std::ifstream err(dir_ / "err");
        const std::string said{std::istreambuf_iterator<char>(err),
                               std::istreambuf_iterator<char>()};
        // Compares all of standard error, so the start-up path must give the very reason PIC_Load
        // gave above, with no second line.
        EXPECT_EQ(said, "bandroll: " + reason + "\n");
        EXPECT_TRUE(Runtime().empty());
    }
}

TEST_F(Files, AnUnreadableFileGivesTheSystemsReason) {
    // Permission bits do not stop root, so the file would open and the test would fail for no
    // reason.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const std::string path = Write("secret.png", Png(Gradient(8, 8)));
    // Takes the rights from the owner too. The file can still be removed afterwards, since that
    // depends on the directory's permissions.
    fs::permissions(path, fs::perms::none);
    Bytes raw;
    std::string reason;
    EXPECT_FALSE(PIC_Load(path, PIC_Fit::FIT, &raw, &reason));
    EXPECT_EQ(reason, "secret.png: Permission denied");
}

}  // namespace
