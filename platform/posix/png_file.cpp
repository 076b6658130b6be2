// Frames as PNG files: exact pixels, encoded by libpng, under a name no file has yet.
#include "platform/posix/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/desktop/screenshot_name.h"
#include "platform/posix/library.h"

namespace {

constexpr int RGB_BYTES = 3;

// libpng (and zlib behind it) is opened on the first screenshot, not linked: most runs take
// none. Opening it costs about a millisecond beside the encoding's tens.
constexpr const char* PNG_LIBRARY = "libpng16.so.16";

struct PngCalls {
    decltype(&png_image_write_to_memory) write_to_memory = nullptr;
    decltype(&png_image_free) free = nullptr;
};

// libpng's calls, opened for good on the first use; false with *why when it cannot be had.
bool LoadPng(PngCalls* calls, std::string* why) {
    static PngCalls loaded;
    static std::string failure;
    static const bool opened = LIBRARY_Open(
        PNG_LIBRARY,
        {{"png_image_write_to_memory", &loaded.write_to_memory}, {"png_image_free", &loaded.free}},
        &failure);
    *calls = loaded;
    *why = failure;
    return opened;
}

// Opens a file of that name that did not exist before; never touches one that did.
int CreateNew(const std::string& dir, std::time_t when, std::string* path) {
    for (int n = 1; n <= SHOT_MAX_SAME_SECOND; ++n) {
        *path = dir + "/" + SHOT_Name(when, n);
        int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Words 0x00RRGGBB as the frame holds them, to packed RGB bytes.
std::vector<std::uint8_t> ToRgb(const void* pixels, int pitch, int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * RGB_BYTES);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < width; ++x) {
            *out++ = static_cast<std::uint8_t>(row[x] >> 16);
            *out++ = static_cast<std::uint8_t>(row[x] >> 8);
            *out++ = static_cast<std::uint8_t>(row[x]);
        }
    }
    return rgb;
}

// The frame as PNG bytes. False with *line when libpng refuses (no memory).
bool Encode(const void* pixels, int pitch, int width, int height, std::vector<std::uint8_t>* png,
            std::string* line) {
    PngCalls png_calls;
    std::string why;
    if (!LoadPng(&png_calls, &why)) {
        *line = "Screenshot not saved: " + why;
        return false;
    }
    std::vector<std::uint8_t> rgb = ToRgb(pixels, pitch, width, height);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Encoded once into room for the largest PNG this image can give, then cut to its size:
    // asking for the size first (a null buffer) encodes it twice, and the encoding is most of
    // the frame a screenshot holds up.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    png->resize(size);
    bool encoded = png_calls.write_to_memory(&image, png->data(), &size, 0, rgb.data(),
                                             width * RGB_BYTES, nullptr) != 0;
    if (encoded) {
        png->resize(size);
    }
    if (!encoded) {
        *line = std::string("Screenshot not saved: ") + image.message;
    }
    png_calls.free(&image);
    return encoded;
}

// Writes all of it; 0, or the errno of the write that failed (a full disk, the file-size
// limit).
int WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? errno : ENOSPC;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

bool PNGFILE_Save(const char* dir, std::time_t when, const void* pixels, int pitch, int width,
                  int height, std::string* line) {
    std::string shown_dir = dir;
    if (char* absolute = realpath(dir, nullptr); absolute != nullptr) {
        shown_dir = absolute;
        std::free(absolute);
    }
    // Encoded in memory first, so that a failed write is the system's to explain, not libpng's.
    std::vector<std::uint8_t> png;
    if (!Encode(pixels, pitch, width, height, &png, line)) {
        return false;
    }
    std::string path;
    int fd = CreateNew(shown_dir, when, &path);
    if (fd < 0) {
        *line = "Screenshot not saved: cannot write in " + shown_dir + " (" + std::strerror(errno) +
                ")";
        return false;
    }
    // Past the file-size limit the write must fail as an error, not end the program.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous);
    int error = WriteAll(fd, png.data(), png.size());
    sigaction(SIGXFSZ, &previous, nullptr);
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        // The file is our own, made just now: a broken one is not left behind.
        unlink(path.c_str());
        *line = "Screenshot not saved: " + path + " (" + std::strerror(error) + ")";
        return false;
    }
    *line = "Screenshot saved: " + path;
    return true;
}
