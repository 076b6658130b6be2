// The note over the shown output: one line of text on a panel for about two seconds.
#include "platform/desktop/note.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backend.h"

namespace {

// The panel at its smallest, in pixels: a margin, the text line, a margin.
constexpr int MARGIN = 4;
constexpr int TEXT_HEIGHT = 16;
constexpr int PANEL_HEIGHT = MARGIN + TEXT_HEIGHT + MARGIN;
// Its distance from the frame's sides, in panel pixels; from its top a tenth of the frame,
// below the program's frame rate at any scale (16 of 480 rows).
constexpr int SIDE = 8;
constexpr int TOP_SHARE = 10;

constexpr std::uint32_t BACKGROUND = 0xFF203050;
constexpr std::uint32_t TEXT = 0xFFFFFFFF;

struct NoteData {
    std::int64_t until_ns = 0;
    bool shown = false;
    // The whole note at its smallest, rows of width pixels.
    std::vector<std::uint32_t> panel;
    int width = 0;
    // The text changed since it was last put out.
    bool changed = false;
};
NoteData note;

bool Covered(SCALE_Rect rect, const SCALE_Rect* overwritten, int count) {
    for (int i = 0; i < count; ++i) {
        if (SCALE_Intersects(rect, overwritten[i])) {
            return true;
        }
    }
    return false;
}

}  // namespace

void NOTE_Show(const std::string& text, std::int64_t now_ns) {
    note.shown = true;
    note.until_ns = now_ns + NOTE_SHOWN_NS;
    note.changed = true;
    BACKEND_Glyphs glyphs{};
    const bool drawn = BACKEND_RenderText(text.c_str(), static_cast<int>(text.size()), &glyphs);
    const int text_width = drawn ? glyphs.width : 0;
    note.width = MARGIN + text_width + MARGIN;
    note.panel.assign(static_cast<std::size_t>(note.width) * PANEL_HEIGHT, BACKGROUND);
    const int height = drawn ? std::min(glyphs.height, TEXT_HEIGHT) : 0;
    for (int y = 0; y < height; ++y) {
        const BYTE* in = glyphs.pixels + y * glyphs.pitch;
        std::uint32_t* out =
            &note.panel[static_cast<std::size_t>(MARGIN + y) * note.width + MARGIN];
        for (int x = 0; x < text_width; ++x) {
            if (in[x] != 0) {
                out[x] = TEXT;
            }
        }
    }
}

SCALE_Rect NOTE_Rect(SCALE_Rect frame, std::int64_t now_ns) {
    if (!note.shown || now_ns >= note.until_ns) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    const int unit = SCALE_OverlayUnit(frame.h);
    const int room = frame.w / unit - 2 * SIDE;
    const int width = std::min(note.width, room);
    const int top = frame.h / TOP_SHARE;
    if (width < 2 * MARGIN + 1 || frame.h < top + (PANEL_HEIGHT + SIDE) * unit) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    return SCALE_Rect{frame.x + (frame.w - width * unit) / 2, frame.y + top, width * unit,
                      PANEL_HEIGHT * unit};
}

SCALE_Rect NOTE_Draw(void* pixels, int pitch, SCALE_Rect rect, bool whole,
                     const SCALE_Rect* overwritten, int count) {
    const int unit = rect.h / PANEL_HEIGHT;
    const int width = unit > 0 ? rect.w / unit : 0;
    if (!note.shown || unit < 1 || rect.h != PANEL_HEIGHT * unit || rect.w != width * unit ||
        width > note.width) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    if (!whole && !note.changed && !Covered(rect, overwritten, count)) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    note.changed = false;
    // Cut on the left when the frame is narrower than the text: the end names the file.
    const int first = note.width - width;
    for (int y = 0; y < rect.h; ++y) {
        const std::uint32_t* in = &note.panel[static_cast<std::size_t>(y / unit) * note.width];
        auto* out =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                             static_cast<std::ptrdiff_t>(rect.y + y) * pitch) +
            rect.x;
        for (int x = 0; x < rect.w; ++x) {
            const int column = x / unit;
            // The cut edge keeps its margin.
            out[x] = first > 0 && column < MARGIN ? BACKGROUND : in[first + column];
        }
    }
    return rect;
}
