// The effect: loads the source picture and rolls its band one row further every frame.
#include "effect/effect.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The effect's sizes are fixed, whatever the display is configured to.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int PIXELS = WIDTH * HEIGHT;
constexpr std::size_t IMAGE_BYTES = std::size_t{PIXELS} * sizeof(std::uint32_t);
constexpr int BAND_HEIGHT = FFX_BAND_BOTTOM - FFX_BAND_TOP;
constexpr const char* PICTURE_NAME = "image.raw";
constexpr std::size_t FILE_BYTES = std::size_t{PIXELS} * 3;

std::uint32_t* SourceImage = nullptr;
int ScrollCounter = 0;

// The start-up box only says that the picture failed; this line says which file and why.
void FFX_Report(const char* reason) {
    std::fprintf(stderr, "%s: %s\n", PICTURE_NAME, reason);
}

}  // namespace

int FFX_Init(std::uint8_t* framebuffer) {
    SourceImage = new (std::nothrow) std::uint32_t[PIXELS];
    if (SourceImage == nullptr) {
        FFX_Report(std::strerror(ENOMEM));
        return 0;
    }
    std::FILE* file = std::fopen(PICTURE_NAME, "rb");
    if (file == nullptr) {
        FFX_Report(std::strerror(errno));
        FFX_Shutdown();
        return 0;
    }
    // One read into the tail of the picture's own memory, then the bytes are spread into
    // pixels front to back: pixel i's word ends at byte 4i + 3, below the bytes of pixel i + 1
    // at TAIL + 3i + 3, so no byte is overwritten before it is read. A byte-at-a-time read
    // cost several milliseconds of start-up.
    // A read stops at the end or at an error; the missing bytes count as EOF (-1), all bits
    // set: a pixel missing any byte becomes 0xFFFFFFFF.
    constexpr std::size_t TAIL = IMAGE_BYTES - FILE_BYTES;
    auto* bytes = reinterpret_cast<std::uint8_t*>(SourceImage);
    errno = 0;
    const std::size_t bytes_read = std::fread(bytes + TAIL, 1, FILE_BYTES, file);
    const int read_error = std::ferror(file) != 0 ? errno : 0;
    const std::size_t whole = bytes_read / 3;
    for (std::size_t i = 0; i < whole; ++i) {
        const std::uint8_t* in = bytes + TAIL + 3 * i;
        const std::uint32_t red = in[0];
        const std::uint32_t green = in[1];
        const std::uint32_t blue = in[2];
        SourceImage[i] = red << 16 | green << 8 | blue;
    }
    for (std::size_t i = whole; i < std::size_t{PIXELS}; ++i) {
        SourceImage[i] = 0xFFFFFFFFu;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // A short file is a picture; a file that cannot be read (a directory, an I/O error) is not.
    if (failed) {
        FFX_Report(std::strerror(read_error != 0 ? read_error : EIO));
        FFX_Shutdown();
        return 0;
    }
    if (bytes_read < FILE_BYTES) {
        std::fprintf(stderr, "%s: %zu of %zu bytes read, the rest of the picture is white\n",
                     PICTURE_NAME, bytes_read, FILE_BYTES);
    }
    std::memcpy(framebuffer, SourceImage, IMAGE_BYTES);
    ScrollCounter = 8;
    return 1;
}

// One pass over the frame, as FFX_ScrollRect's rule gives after a restore: a band row r takes
// its middle from picture row (r + offset) mod h and its edges from its own row, so each byte
// is written once, nothing is allocated and restore and roll cost about one frame copy.
void FFX_Update(std::uint8_t* framebuffer, float /*seconds*/) {
    ScrollCounter = FFX_NextScrollCounter(ScrollCounter);
    const int offset = ScrollCounter % BAND_HEIGHT;
    auto* frame = reinterpret_cast<std::uint32_t*>(framebuffer);
    constexpr std::size_t ROW_BYTES = std::size_t{WIDTH} * sizeof(std::uint32_t);
    constexpr std::size_t LEFT_BYTES = std::size_t{FFX_BAND_LEFT} * sizeof(std::uint32_t);
    constexpr std::size_t BAND_BYTES =
        std::size_t{FFX_BAND_RIGHT - FFX_BAND_LEFT} * sizeof(std::uint32_t);
    constexpr std::size_t RIGHT_BYTES = ROW_BYTES - LEFT_BYTES - BAND_BYTES;
    std::memcpy(frame, SourceImage, std::size_t{FFX_BAND_TOP} * ROW_BYTES);
    for (int r = 0; r < BAND_HEIGHT; ++r) {
        const std::ptrdiff_t row = std::ptrdiff_t{FFX_BAND_TOP + r} * WIDTH;
        int from = r + offset;
        if (from >= BAND_HEIGHT) {
            from -= BAND_HEIGHT;
        }
        const std::uint32_t* rolled =
            SourceImage + std::ptrdiff_t{FFX_BAND_TOP + from} * WIDTH + FFX_BAND_LEFT;
        std::memcpy(frame + row, SourceImage + row, LEFT_BYTES);
        std::memcpy(frame + row + FFX_BAND_LEFT, rolled, BAND_BYTES);
        std::memcpy(frame + row + FFX_BAND_RIGHT, SourceImage + row + FFX_BAND_RIGHT, RIGHT_BYTES);
    }
    const std::ptrdiff_t below = std::ptrdiff_t{FFX_BAND_BOTTOM} * WIDTH;
    std::memcpy(frame + below, SourceImage + below,
                std::size_t{HEIGHT - FFX_BAND_BOTTOM} * ROW_BYTES);
}

void FFX_Shutdown() {
    delete[] SourceImage;
    SourceImage = nullptr;
}

int FFX_NextScrollCounter(int counter) {
    // The roll only sees the count modulo the band height, so stepping back by a multiple of it
    // changes nothing on screen.
    if (counter == INT_MAX) {
        counter -= INT_MAX / BAND_HEIGHT * BAND_HEIGHT;
    }
    return counter + 1;
}

void FFX_ScrollRect(std::uint32_t* pixels, int left, int top, int right, int bottom, int count) {
    const int w = right - left;
    const int h = bottom - top;
    if (w <= 0 || h <= 0) {
        return;
    }
    int offset = count % h;
    if (offset < 0) {
        offset += h;
    }
    if (offset == 0) {
        return;
    }
    // No other part depends on this frame's roll, so without scratch memory it is skipped.
    std::uint32_t* scratch = new (std::nothrow) std::uint32_t[std::size_t(w) * offset];
    if (scratch == nullptr) {
        return;
    }
    const std::size_t rowBytes = std::size_t(w) * sizeof(std::uint32_t);
    std::uint32_t* rect = pixels + std::ptrdiff_t{top} * WIDTH + left;
    for (int r = 0; r < offset; ++r) {
        std::memcpy(scratch + std::ptrdiff_t{r} * w, rect + std::ptrdiff_t{r} * WIDTH, rowBytes);
    }
    for (int r = 0; r < h - offset; ++r) {
        std::memcpy(rect + std::ptrdiff_t{r} * WIDTH, rect + std::ptrdiff_t{r + offset} * WIDTH,
                    rowBytes);
    }
    for (int r = 0; r < offset; ++r) {
        std::memcpy(rect + std::ptrdiff_t{h - offset + r} * WIDTH, scratch + std::ptrdiff_t{r} * w,
                    rowBytes);
    }
    delete[] scratch;
}
