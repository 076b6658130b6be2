// The effect: the source picture and the per-frame roll of its band. Calls no platform service.
#pragma once

#include <cstdint>

// The rolled rectangle of the 640 x 480 frame; right and bottom are exclusive.
inline constexpr int FFX_BAND_LEFT = 40;
inline constexpr int FFX_BAND_TOP = 168;
inline constexpr int FFX_BAND_RIGHT = 600;
inline constexpr int FFX_BAND_BOTTOM = 415;

// Called once at start-up. Loads "image.raw" from the current directory into the SourceImage
// (the effect owns it until FFX_Shutdown) and copies it into framebuffer, which must hold at
// least 1,228,800 bytes and stays the caller's. Returns 1 on success, 0 on failure, with
// nothing left allocated and one line on standard error naming the file and the reason. A file
// shorter than the picture still loads, its missing pixels white, with a one-line note saying
// how many bytes were read.
int FFX_Init(std::uint8_t* framebuffer);

// Called once per rendered frame while loaded: advances the ScrollCounter and leaves in
// framebuffer the SourceImage with its band rolled by it, byte for byte what a restore
// followed by FFX_ScrollRect gives, in one pass and without allocating. seconds is not used.
void FFX_Update(std::uint8_t* framebuffer, float seconds);

// Called once after the loop: frees the SourceImage. Safe to call when nothing is loaded.
void FFX_Shutdown();

// The ScrollCounter step FFX_Update takes each frame, exposed so that the step past the largest
// int can be checked: returns counter + 1, except that a counter of INT_MAX is first brought back
// by a whole number of band heights, so the roll runs on seamlessly and the count never overflows.
int FFX_NextScrollCounter(int counter);

// Rotates rows [top, bottom) of columns [left, right) of a 640-pixel-wide frame upward by
// count mod (bottom - top) rows, the rows leaving the top re-entering at the bottom. Touches
// nothing outside the rectangle, which must lie inside the frame. Skips the roll when its
// scratch buffer cannot be had. FFX_Update no longer calls it: it is the plain statement of
// the roll, the rule FFX_Update's one pass is checked against, in the tests and benchmarks.
void FFX_ScrollRect(std::uint32_t* pixels, int left, int top, int right, int bottom, int count);
