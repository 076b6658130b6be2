// What the floor programs beside bandroll share: the frame's and band's sizes, a monotonic
// clock with an absolute sleep, the picture loaded as 0x00RRGGBB words, and the design's first
// pass.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace floor_common {

inline constexpr int WIDTH = 640;
inline constexpr int HEIGHT = 480;
inline constexpr int BAND_LEFT = 40;
inline constexpr int BAND_TOP = 168;
inline constexpr int BAND_RIGHT = 600;
inline constexpr int BAND_BOTTOM = 415;
inline constexpr int BAND_HEIGHT = BAND_BOTTOM - BAND_TOP;

// Nanoseconds on the monotonic clock.
inline std::int64_t NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Sleeps until the monotonic clock reads deadline (nanoseconds), through signals.
inline void SleepUntil(std::int64_t deadline) {
    timespec wake{static_cast<time_t>(deadline / 1'000'000'000),
                  static_cast<long>(deadline % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

// Reads image.raw from the current directory into *picture, missing bytes white as bandroll
// reads them. False, after a line on standard error where it cannot be opened, when the file
// cannot be opened or holds nothing.
inline bool LoadPicture(std::vector<std::uint32_t>* picture) {
    std::FILE* file = std::fopen("image.raw", "rb");
    if (file == nullptr) {
        std::perror("image.raw");
        return false;
    }
    std::vector<unsigned char> bytes(std::size_t{WIDTH} * HEIGHT * 3, 0xFF);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    picture->resize(std::size_t{WIDTH} * HEIGHT);
    for (std::size_t i = 0; i < picture->size(); ++i) {
        (*picture)[i] = std::uint32_t{bytes[3 * i]} << 16 | std::uint32_t{bytes[3 * i + 1]} << 8 |
                        bytes[3 * i + 2];
    }
    return got > 0;
}

// Pass one of the design: the whole frame restored from the picture and its band rolled by
// offset rows, into frame (640 x 480, no gap between rows); above and below the band in one
// copy each, as bandroll's effect does.
inline void MakeFrame(const std::vector<std::uint32_t>& picture, int offset, std::uint32_t* frame) {
    const std::uint32_t* in = picture.data();
    std::memcpy(frame, in, std::size_t{BAND_TOP} * WIDTH * 4);
    for (int y = BAND_TOP; y < BAND_BOTTOM; ++y) {
        const std::ptrdiff_t row = std::ptrdiff_t{y} * WIDTH;
        const std::uint32_t* rolled =
            in + std::ptrdiff_t{BAND_TOP + (y - BAND_TOP + offset) % BAND_HEIGHT} * WIDTH;
        std::memcpy(frame + row, in + row, BAND_LEFT * 4);
        std::memcpy(frame + row + BAND_LEFT, rolled + BAND_LEFT, (BAND_RIGHT - BAND_LEFT) * 4);
        std::memcpy(frame + row + BAND_RIGHT, in + row + BAND_RIGHT, (WIDTH - BAND_RIGHT) * 4);
    }
    const std::ptrdiff_t below = std::ptrdiff_t{BAND_BOTTOM} * WIDTH;
    std::memcpy(frame + below, in + below, std::size_t{HEIGHT - BAND_BOTTOM} * WIDTH * 4);
}

}  // namespace floor_common
