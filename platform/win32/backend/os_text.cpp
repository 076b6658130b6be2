// Text on the platform's SDK: GDI draws the line white on black into a DIB section, which
// becomes the glyph mask.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/backend/os_text.h"

namespace {

// About 16 pixels a line, as the program's overlay expects, in crisp pixels.
constexpr int FONT_HEIGHT = 16;
constexpr const char* FONT_FACE = "Courier New";
constexpr unsigned char COVERED = 255;

// Kept between calls: the font and device context are made once, and mask must outlive the call
// that fills it because callers get a pointer into it.
struct FontTools {
    bool tried = false;
    HFONT font = nullptr;
    HDC dc = nullptr;
    std::vector<unsigned char> mask;
    std::wstring wide;
};
FontTools tools;

// Makes the font and device context on the first call only; a failure is remembered too and not
// retried.
bool Ready() {
    if (!tools.tried) {
        tools.tried = true;
        // A negative height sets the character height rather than the cell height, so a measured
        // line can be taller than 16 pixels.
        tools.font = CreateFontA(-FONT_HEIGHT, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 NONANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, FONT_FACE);
        tools.dc = CreateCompatibleDC(nullptr);
        if (tools.font != nullptr && tools.dc != nullptr) {
            SelectObject(tools.dc, tools.font);
        }
    }
    return tools.font != nullptr && tools.dc != nullptr;
}

}  // namespace

bool OSTEXT_Render(const char* text, int length, const unsigned char** mask, int* width,
                   int* height, int* pitch) {
    // On this return the outputs are not written; later failures leave them null and zero.
    if (!Ready()) {
        return false;
    }
    *mask = nullptr;
    *width = 0;
    *height = 0;
    *pitch = 0;
    if (length <= 0) {
        return true;
    }
    // The layer's texts are UTF-8 (a note names files, F10's its factor with a multiplication
    // sign); bytes that are not are taken in the ANSI code page.
    int wide_length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    const UINT page = wide_length > 0 ? CP_UTF8 : CP_ACP;
    // Measured again because the count depends on the code page: the two UTF-8 bytes of an
    // accented e make one wide character, but two under a single-byte ANSI page.
    wide_length = MultiByteToWideChar(page, 0, text, length, nullptr, 0);
    if (wide_length <= 0) {
        return false;
    }
    tools.wide.resize(static_cast<std::size_t>(wide_length));
    MultiByteToWideChar(page, 0, text, length, tools.wide.data(), wide_length);
    SIZE size{};
    if (!GetTextExtentPoint32W(tools.dc, tools.wide.data(), wide_length, &size) || size.cx <= 0 ||
        size.cy <= 0) {
        return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    // Negative means rows run from the top down, so the mask needs no flipping.
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    // Four bytes a pixel leave no row padding, so one index serves bitmap and mask: at width 100,
    // x 5 of row 2 is 205 in both.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(tools.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        return false;
    }
    HGDIOBJ previous = SelectObject(tools.dc, bitmap);
    SetTextColor(tools.dc, RGB(255, 255, 255));
    SetBkMode(tools.dc, TRANSPARENT);
    bool drawn = TextOutW(tools.dc, 0, 0, tools.wide.data(), wide_length) != 0;
    // GDI may batch drawing calls; without the flush the loop could read bits before the text
    // reaches them.
    GdiFlush();
    if (drawn) {
        const std::size_t count = static_cast<std::size_t>(size.cx) * size.cy;
        tools.mask.assign(count, 0);
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        for (std::size_t i = 0; i < count; ++i) {
            // The top byte is no part of the colour, so it is masked off before the test.
            tools.mask[i] = (pixels[i] & 0xFFFFFF) != 0 ? COVERED : 0;
        }
    }
    // The bitmap must leave the device context before it can be deleted, and bits dies with it,
    // hence the copy into mask first.
    SelectObject(tools.dc, previous);
    DeleteObject(bitmap);
    if (!drawn) {
        return false;
    }
    *mask = tools.mask.data();
    *width = size.cx;
    *height = size.cy;
    *pitch = size.cx;
    return true;
}
