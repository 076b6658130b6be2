// The picture tool's text: lines of a TrueType font file turned into anti-aliased coverage.
#pragma once

#include <string>
#include <vector>

// A line of text as coverage, 0 (none) to 1 (fully inside a glyph), rows top to bottom.
// The pen starts at (originX, baseline) inside the bitmap; advance is the line's width.
struct FONT_Line {
    int width = 0;
    int height = 0;
    int originX = 0;
    int baseline = 0;
    double advance = 0;
    std::vector<float> coverage;
};

// Reads the TrueType file at path for good. Called by the tool's main before any drawing;
// returns the font's handle (0, 1, ... in load order), or -1 with error saying why.
int FONT_Load(const char* path, std::string& error);

// The line of UTF-8 text in font (a handle from FONT_Load) at pixelsPerEm pixels to the em.
// Characters the font lacks are left out. The caller owns the result.
FONT_Line FONT_Render(int font, const std::string& text, double pixelsPerEm);

// The width FONT_Render's line would have, without rendering it.
double FONT_Advance(int font, const std::string& text, double pixelsPerEm);
