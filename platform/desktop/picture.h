// The user's own picture: a file named on the command line or dropped on the window, made into
// the 640 x 480 raw RGB picture the program reads. The limits, the three fits, the resampling
// and the reasons a file is refused; the decoding itself is the backend's (PIC_Decode).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How a picture of another shape goes into 640 x 480: whole on black (the default), covering
// it with the rest cropped, or stretched to it. Named, and cycled by the fit key, in options.h.
enum class PIC_Fit {
    FIT,
    FILL,
    STRETCH,
};

inline constexpr int PIC_WIDTH = 640;
inline constexpr int PIC_HEIGHT = 480;
// A file of exactly this size is a raw picture and is used as it is.
inline constexpr std::size_t PIC_RAW_BYTES = std::size_t{PIC_WIDTH} * PIC_HEIGHT * 3;
// Larger files are refused unread.
inline constexpr std::uint64_t PIC_MAX_FILE_BYTES = std::uint64_t{256} << 20;
// The most a picture's decoded pixels may take (100 megapixels at four bytes): a larger one is
// refused from its header's size, before any pixel buffer is made.
inline constexpr std::uint64_t PIC_MAX_PIXEL_BYTES = std::uint64_t{400} << 20;

// A decoded picture as the backend hands it over: rows top to bottom, pixels left to right,
// each 3 bytes (red, green, blue) or 4 (red, green, blue, alpha, not premultiplied), rows
// stride bytes apart. orientation is the EXIF orientation (1 to 8, 1 when there is none):
// how the stored rows are turned to be seen upright.
struct PIC_Image {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int channels = 0;
    int orientation = 1;
    void* handle = nullptr;  // the backend's, for PIC_Release
};

// ---- Supplied by the backend (platform/sdl/sdl_picture.cpp, platform/win32/backend/) --------

// Decodes size bytes of a file (its name's extension in type, for formats without a magic
// number) with the platform's decoder. A picture whose pixels would take more than
// PIC_MAX_PIXEL_BYTES is refused from its header, before they are allocated. True fills *image,
// which stays valid until PIC_Release; false gives the decoder's reason.
bool PIC_Decode(const std::uint8_t* bytes, std::size_t size, const std::string& type,
                PIC_Image* image, std::string* reason);
void PIC_Release(PIC_Image* image);

// ---- Offered to the backends ------------------------------------------------------------

// Puts image into out (PIC_RAW_BYTES bytes of raw RGB) under fit, turned upright first: black
// where it does not cover, transparency over black, resampled with a real filter (no pixel is
// simply picked). Pure. False (out untouched) for an image with no pixels.
bool PIC_FitImage(const PIC_Image& image, PIC_Fit fit, std::uint8_t* out);

// The whole way from a file to the raw picture: reads the file (never blocking, refusing what
// is not a regular file or is larger than PIC_MAX_FILE_BYTES unread), takes a raw picture as it
// is, else decodes it and fits it. False with reason, the one line to show: "NAME: why".
bool PIC_Load(const std::string& path, PIC_Fit fit, std::vector<std::uint8_t>* raw,
              std::string* reason);

// The reason a backend's PIC_Decode gives for a picture whose pixels would take bytes, over
// PIC_MAX_PIXEL_BYTES.
std::string PIC_TooLarge(std::uint64_t bytes);

// The file's name as a note or a line shows it: its last part, as the user knows it.
std::string PIC_ShownName(const std::string& path);
