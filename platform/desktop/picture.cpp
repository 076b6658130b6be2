// The user's own picture made into the program's raw 640 x 480: the fits, the turn to upright,
// the resampling (stb_image_resize) and the way from a file to the raw bytes.
#include "platform/desktop/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <stb_image_resize.h>

#include "platform/desktop/picture_file.h"

namespace {

// A rectangle in pixels, and a region of the picture in its own (fractional) pixels.
struct Rect {
    int x, y, w, h;
};
struct Region {
    double x, y, w, h;
};

// Orientations 5 to 8 turn the picture a quarter: its width is seen as its height.
bool Transposed(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

int Rounded(double value) {
    return std::max(1, static_cast<int>(std::lround(value)));
}

// Where the upright picture (width x height) lands in the frame under fit, and which centred
// part of it shows there: all of it, except for fill.
void Place(int width, int height, PIC_Fit fit, Rect* dest, Region* shown) {
    *dest = Rect{0, 0, PIC_WIDTH, PIC_HEIGHT};
    *shown = Region{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const double across = static_cast<double>(PIC_WIDTH) / width;
    const double down = static_cast<double>(PIC_HEIGHT) / height;
    if (fit == PIC_Fit::FIT) {
        const double scale = std::min(across, down);
        dest->w = std::min(PIC_WIDTH, Rounded(width * scale));
        dest->h = std::min(PIC_HEIGHT, Rounded(height * scale));
        dest->x = (PIC_WIDTH - dest->w) / 2;
        dest->y = (PIC_HEIGHT - dest->h) / 2;
    } else if (fit == PIC_Fit::FILL) {
        const double scale = std::max(across, down);
        shown->w = std::min<double>(width, PIC_WIDTH / scale);
        shown->h = std::min<double>(height, PIC_HEIGHT / scale);
        shown->x = (width - shown->w) / 2;
        shown->y = (height - shown->h) / 2;
    }
}

// The stored pixel (in a w x h buffer of the stored rows) seen at (x, y) of the upright
// picture; w and h are the stored sizes.
void Stored(int orientation, int x, int y, int w, int h, int* sx, int* sy) {
    switch (orientation) {
        case 2:  // mirrored
            *sx = w - 1 - x;
            *sy = y;
            return;
        case 3:  // half a turn
            *sx = w - 1 - x;
            *sy = h - 1 - y;
            return;
        case 4:  // upside down, mirrored
            *sx = x;
            *sy = h - 1 - y;
            return;
        case 5:  // mirrored about the diagonal
            *sx = y;
            *sy = x;
            return;
        case 6:  // stored a quarter turn anticlockwise: turned clockwise to be seen
            *sx = y;
            *sy = h - 1 - x;
            return;
        case 7:  // mirrored about the other diagonal
            *sx = w - 1 - y;
            *sy = h - 1 - x;
            return;
        case 8:  // stored a quarter turn clockwise
            *sx = w - 1 - y;
            *sy = x;
            return;
        default:
            *sx = x;
            *sy = y;
            return;
    }
}

// Averages factor x factor blocks of image into *reduced (the last part columns and rows
// that make no whole block are left out), colours weighed by their alpha.
PIC_Image Reduce(const PIC_Image& image, int factor, std::vector<std::uint8_t>* reduced) {
    const int channels = image.channels;
    const int width = image.width / factor;
    const int height = image.height / factor;
    const std::size_t row_values = static_cast<std::size_t>(width) * channels;
    reduced->resize(row_values * height);
    std::vector<std::uint32_t> sums(row_values);
    const std::uint32_t block = static_cast<std::uint32_t>(factor) * factor;
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            const std::uint8_t* in =
                image.pixels + static_cast<std::ptrdiff_t>(y * factor + dy) * image.stride;
            for (int x = 0; x < width; ++x) {
                std::uint32_t* sum = &sums[static_cast<std::size_t>(x) * channels];
                for (int dx = 0; dx < factor; ++dx, in += channels) {
                    const std::uint32_t weight = channels == 4 ? in[3] : 1u;
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += in[c] * weight;
                    }
                    if (channels == 4) {
                        sum[3] += in[3];
                    }
                }
            }
        }
        std::uint8_t* out = reduced->data() + row_values * y;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t* sum = &sums[static_cast<std::size_t>(x) * channels];
            const std::uint32_t weight = channels == 4 ? sum[3] : block;
            for (int c = 0; c < 3; ++c) {
                out[x * channels + c] =
                    static_cast<std::uint8_t>(weight == 0 ? 0 : (sum[c] + weight / 2) / weight);
            }
            if (channels == 4) {
                out[x * channels + 3] = static_cast<std::uint8_t>((sum[3] + block / 2) / block);
            }
        }
    }
    return PIC_Image{reduced->data(), width, height, width * channels, channels, image.orientation};
}

// Resamples the centred part of image that leaves s0 (t0) of its width (height) on either side
// into width x height pixels of its channels at out. A picture more than four times the size
// is first averaged down in whole blocks to within twice it, in one pass: the filter's cost
// grows with its input, and at that ratio it could not tell the difference (12 megapixels are
// fitted in a tenth of the time).
bool Resample(const PIC_Image& image, double s0, double t0, int width, int height,
              std::uint8_t* out) {
    const int channels = image.channels;
    if (width == image.width && height == image.height) {
        // Nothing to resample: the pixels as they are.
        for (int y = 0; y < height; ++y) {
            std::memcpy(out + static_cast<std::size_t>(y) * width * channels,
                        image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride,
                        static_cast<std::size_t>(width) * channels);
        }
        return true;
    }
    const double across = image.width * (1 - 2 * s0) / width;
    const double down = image.height * (1 - 2 * t0) / height;
    const int factor = static_cast<int>(std::min(across, down) / 2);
    PIC_Image source = image;
    std::vector<std::uint8_t> reduced;
    double u0 = s0;
    double v0 = t0;
    if (factor >= 2) {
        source = Reduce(image, factor, &reduced);
        // The same part of the picture, in the reduced one's measure.
        u0 = 0.5 - (0.5 - s0) * image.width / (source.width * factor);
        v0 = 0.5 - (0.5 - t0) * image.height / (source.height * factor);
        u0 = std::max(0.0, u0);
        v0 = std::max(0.0, v0);
    }
    // Transparency is weighed by stb_image_resize (colours premultiplied while filtered) and
    // laid over black by the caller.
    const int alpha = channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE;
    return stbir_resize_region(source.pixels, source.width, source.height, source.stride, out,
                               width, height, width * channels, STBIR_TYPE_UINT8, channels, alpha,
                               0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                               STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr,
                               static_cast<float>(u0), static_cast<float>(v0),
                               static_cast<float>(1 - u0), static_cast<float>(1 - v0)) != 0;
}

// A JPEG whose end-of-image marker never comes was cut short. Decoders fill in what is
// missing as grey, so it is told here: the segments are walked by their lengths and each scan's
// data to the marker that ends it (inside a scan 0xFF is only followed by 0 or a restart).
bool JpegCutShort(const std::vector<std::uint8_t>& bytes) {
    const std::size_t size = bytes.size();
    if (size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
        return false;  // not a JPEG
    }
    std::size_t at = 2;
    while (at + 1 < size) {
        if (bytes[at] != 0xFF) {
            return true;  // lost in the middle: not a whole file either
        }
        const std::uint8_t marker = bytes[at + 1];
        at += 2;
        if (marker == 0xD9) {
            return false;
        }
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at -= marker == 0xFF ? 1 : 0;  // a fill byte, or a marker without a length
            continue;
        }
        if (at + 2 > size) {
            return true;
        }
        at += (std::size_t{bytes[at]} << 8) | bytes[at + 1];
        if (marker == 0xDA) {
            while (at + 1 < size && !(bytes[at] == 0xFF && bytes[at + 1] != 0x00 &&
                                      (bytes[at + 1] < 0xD0 || bytes[at + 1] > 0xD7))) {
                ++at;
            }
        }
    }
    return true;
}

}  // namespace

bool PIC_FitImage(const PIC_Image& image, PIC_Fit fit, std::uint8_t* out) {
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
        (image.channels != 3 && image.channels != 4)) {
        return false;
    }
    const bool turned = Transposed(image.orientation);
    const int upright_w = turned ? image.height : image.width;
    const int upright_h = turned ? image.width : image.height;
    Rect dest{};
    Region shown{};
    Place(upright_w, upright_h, fit, &dest, &shown);
    // Resampled as stored, into the destination's size turned back the same way: the turn is
    // then made on at most 640 x 480 pixels, never on the whole picture.
    const int stored_w = turned ? dest.h : dest.w;
    const int stored_h = turned ? dest.w : dest.h;
    const double region_w = turned ? shown.h : shown.w;
    const double region_h = turned ? shown.w : shown.h;
    const double s0 = (image.width - region_w) / 2 / image.width;
    const double t0 = (image.height - region_h) / 2 / image.height;
    const int channels = image.channels;
    std::vector<std::uint8_t> small(static_cast<std::size_t>(stored_w) * stored_h * channels);
    if (!Resample(image, s0, t0, stored_w, stored_h, small.data())) {
        return false;
    }
    std::memset(out, 0, PIC_RAW_BYTES);
    for (int y = 0; y < dest.h; ++y) {
        std::uint8_t* row = out + (static_cast<std::size_t>(dest.y + y) * PIC_WIDTH + dest.x) * 3;
        for (int x = 0; x < dest.w; ++x) {
            int sx = 0;
            int sy = 0;
            Stored(image.orientation, x, y, stored_w, stored_h, &sx, &sy);
            const std::uint8_t* in =
                small.data() + (static_cast<std::size_t>(sy) * stored_w + sx) * channels;
            const unsigned cover = channels == 4 ? in[3] : 255u;
            for (int c = 0; c < 3; ++c) {
                row[x * 3 + c] = static_cast<std::uint8_t>((in[c] * cover + 127) / 255);
            }
        }
    }
    return true;
}

std::string PIC_ShownName(const std::string& path) {
    const std::filesystem::path name =
        std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())).filename();
    const std::u8string text =
        name.empty() ? std::u8string(path.begin(), path.end()) : name.u8string();
    return std::string(text.begin(), text.end());
}

bool PIC_Load(const std::string& path, PIC_Fit fit, std::vector<std::uint8_t>* raw,
              std::string* reason) {
    const std::string name = PIC_ShownName(path);
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!PFILE_Read(path, PIC_MAX_FILE_BYTES, &bytes, &why)) {
        *reason = name + ": " + why;
        return false;
    }
    if (bytes.size() == PIC_RAW_BYTES) {
        *raw = std::move(bytes);
        return true;
    }
    const std::u8string extension =
        std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str()))
            .extension()
            .u8string();
    const std::string type =
        extension.empty() ? std::string() : std::string(extension.begin() + 1, extension.end());
    if (JpegCutShort(bytes)) {
        *reason = name + ": the JPEG file ends before its picture does (cut short)";
        return false;
    }
    PIC_Image image;
    if (!PIC_Decode(bytes.data(), bytes.size(), type, &image, &why)) {
        *reason = name + ": " + why;
        return false;
    }
    // The file's bytes are done with: only the pixels stay while they are fitted.
    std::vector<std::uint8_t>().swap(bytes);
    raw->assign(PIC_RAW_BYTES, 0);
    const bool fitted = PIC_FitImage(image, fit, raw->data());
    PIC_Release(&image);
    if (!fitted) {
        *reason = name + ": the picture could not be resampled";
        return false;
    }
    return true;
}

std::string PIC_TooLarge(std::uint64_t bytes) {
    return "its pixels would take " + std::to_string((bytes + (1u << 20) - 1) >> 20) +
           " MB, more than the " + std::to_string(PIC_MAX_PIXEL_BYTES >> 20) +
           " MB a picture may have";
}
