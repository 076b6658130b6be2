// One line of text on a surface's device context.
#pragma once

#include "platform/base_types.h"

// 0x00BBGGRR; the top byte is ignored.
using COLORREF = DWORD;

// Background modes: TRANSPARENT changes only the glyphs' pixels, OPAQUE also fills the text's
// box with the background colour (white). A device context starts OPAQUE, black text.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Sets the background mode; returns the previous one, 0 for a bad DC or mode.
int SetBkMode(HDC hdc, int mode);

// Sets the text colour; returns the previous one, 0xFFFFFFFF (CLR_INVALID) for a bad DC.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetTextColor(HDC hdc, COLORREF color);

// Draws c characters of lpString with the top-left corner of the text at (x, y), in the
// layer's default font (about 16 pixels high), clipped to the surface. FALSE, with nothing
// drawn, for a bad DC or when no font could be found.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
