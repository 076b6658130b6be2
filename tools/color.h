// Colours as the build-time drawing tools (make_picture, make_icon) work in them.
#pragma once

// A colour in floating point, 0 to 255 a channel; written out only when a drawing is done.
struct Color {
    double r, g, b;
};

// The colour t of the way from a to b (t from 0 to 1).
inline Color Mix(Color a, Color b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
