// Draws the demo's default 640 x 480 picture and writes it as raw RGB to the path it is given.
#include "effect/effect.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kStripeRows = 13;  // 19 stripes fill the 247-row band exactly

struct Rgb {
    std::uint8_t r, g, b;
};

std::uint8_t Picture[kWidth * kHeight * 3];

void Plot(int x, int y, Rgb c) {
    std::uint8_t* p = Picture + (y * kWidth + x) * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void FillRect(int left, int top, int right, int bottom, Rgb c) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            Plot(x, y, c);
        }
    }
}

Rgb Scale(Rgb c, int percent) {
    return {std::uint8_t(c.r * percent / 100), std::uint8_t(c.g * percent / 100),
            std::uint8_t(c.b * percent / 100)};
}

// Fully saturated colour at a position around the colour wheel, 0 to 1535.
Rgb Hue(int h) {
    const int part = h / 256;
    const auto up = std::uint8_t(h % 256);
    const auto down = std::uint8_t(255 - h % 256);
    switch (part) {
        case 0:
            return {255, up, 0};
        case 1:
            return {down, 255, 0};
        case 2:
            return {0, 255, up};
        case 3:
            return {0, down, 255};
        case 4:
            return {up, 0, 255};
        default:
            return {255, 0, down};
    }
}

// A checker frame around the edge, so the still part of the screen is plain to see.
void DrawBorder() {
    const Rgb light = {240, 240, 240};
    const Rgb dark = {200, 30, 40};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (x < 16 || x >= kWidth - 16 || y < 16 || y >= kHeight - 16) {
                Plot(x, y, (x / 16 + y / 16) % 2 ? dark : light);
            }
        }
    }
}

// The frame-rate text is white at the top-left corner: keep a dark plate there so it reads.
void DrawTextPlate() {
    FillRect(0, 0, 112, 20, {16, 24, 48});
}

// Large simple shapes above the band and a row of blocks below it.
void DrawShapes() {
    for (int y = 30; y < 156; ++y) {
        for (int x = 60; x < 200; ++x) {
            if ((x - 130) * (x - 130) + (y - 93) * (y - 93) <= 60 * 60) {
                Plot(x, y, {250, 210, 30});
            }
        }
    }
    FillRect(260, 36, 380, 150, {40, 190, 80});
    for (int y = 36; y < 150; ++y) {
        const int half = (y - 36) / 2;
        FillRect(510 - half, y, 510 + half, y + 1, {190, 60, 210});
    }
    for (int i = 0; i < 8; ++i) {
        FillRect(48 + i * 68, 428, 48 + i * 68 + 52, 456, Hue(i * 192));
    }
}

// A ruler of short ticks beside the band, one per stripe, that stays still while the band rolls.
void DrawRuler() {
    for (int y = FFX_BAND_TOP; y < FFX_BAND_BOTTOM; y += kStripeRows) {
        FillRect(20, y, 36, y + 2, {255, 255, 255});
        FillRect(kWidth - 36, y, kWidth - 20, y + 2, {255, 255, 255});
    }
}

// Rainbow stripes shading downwards, with a white marker bar at the band's first row.
void DrawBand() {
    for (int row = 0; row < FFX_BAND_BOTTOM - FFX_BAND_TOP; ++row) {
        const int stripe = row / kStripeRows;
        const int within = row % kStripeRows;
        Rgb c = Scale(Hue(stripe * 1536 / 19), 100 - within * 5);
        if (within == kStripeRows - 1) {
            c = {0, 0, 0};
        }
        if (row < 6) {
            c = {255, 255, 255};
        }
        FillRect(FFX_BAND_LEFT, FFX_BAND_TOP + row, FFX_BAND_RIGHT, FFX_BAND_TOP + row + 1, c);
    }
    // Black notches cut into the marker bar show that it moves as one piece.
    for (int x = FFX_BAND_LEFT; x < FFX_BAND_RIGHT; x += 40) {
        FillRect(x, FFX_BAND_TOP + 1, x + 12, FFX_BAND_TOP + 5, {0, 0, 0});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.raw\n", argv[0]);
        return 2;
    }
    FillRect(0, 0, kWidth, kHeight, {16, 24, 48});
    DrawBorder();
    DrawTextPlate();
    DrawShapes();
    DrawRuler();
    DrawBand();

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_picture: cannot create %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(Picture, sizeof Picture, 1, file) == 1;
    const int writeErrno = errno;
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_picture: cannot write %s: %s\n", argv[1],
                     std::strerror(written ? errno : writeErrno));
        // A half-written picture must not pass for a good one; devices are left alone.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(argv[1], ignored)) {
            std::remove(argv[1]);
        }
        return 1;
    }
    return 0;
}
