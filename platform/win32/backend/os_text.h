// One line of text in the platform's own fixed-pitch font, as a glyph mask, seen from the
// layer's side. Implemented on the platform's SDK (GDI).
#pragma once

// Draws the first length bytes of text (not terminated; UTF-8, else the ANSI code page) and
// hands out the mask: one byte per pixel, 0 where the background shows, 255 where a glyph
// covers it, rows pitch bytes apart. The mask is this file's and stays valid until the next
// call. Length 0 gives an empty mask. False when the platform has no font or refused to draw.
bool OSTEXT_Render(const char* text, int length, const unsigned char** mask, int* width,
                   int* height, int* pitch);
