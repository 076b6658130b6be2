// What the floor programs beside bandroll share: the frame's and band's sizes, a monotonic
// clock with an absolute sleep, and the picture loaded as 0x00RRGGBB words.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

}  // namespace floor_common
