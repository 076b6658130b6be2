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

// Put where a note too wide for its frame was cut.
constexpr const char* CUT_MARK = "...";

// A line of text on the panel's background, rows of width pixels, PANEL_HEIGHT rows.
struct Panel {
    std::vector<std::uint32_t> pixels;
    int width = 0;
};

struct NoteData {
    std::int64_t until_ns = 0;
    bool shown = false;
    // The whole note at its smallest, its margins included.
    Panel panel;
    // How many of its columns make its margin and its verdict ("Screenshot not saved: "), kept
    // when it is cut; the mark put at the cut, without margins.
    int head = 0;
    Panel mark;
    // The note as last cut for a narrower frame.
    Panel cut;
    // The text changed since it was last put out.
    bool changed = false;
};
NoteData note;

// The text's glyphs on the background, with margin columns on each side.
Panel Render(const std::string& text, int margin) {
    BACKEND_Glyphs glyphs{};
    const bool drawn = BACKEND_RenderText(text.c_str(), static_cast<int>(text.size()), &glyphs);
    const int text_width = drawn ? glyphs.width : 0;
    Panel panel;
    panel.width = margin + text_width + margin;
    panel.pixels.assign(static_cast<std::size_t>(panel.width) * PANEL_HEIGHT, BACKGROUND);
    const int height = drawn ? std::min(glyphs.height, TEXT_HEIGHT) : 0;
    for (int y = 0; y < height; ++y) {
        const BYTE* in = glyphs.pixels + y * glyphs.pitch;
        std::uint32_t* out =
            &panel.pixels[static_cast<std::size_t>(MARGIN + y) * panel.width + margin];
        for (int x = 0; x < text_width; ++x) {
            if (in[x] != 0) {
                out[x] = TEXT;
            }
        }
    }
    return panel;
}

bool BlankColumn(const Panel& panel, int x) {
    for (int y = 0; y < PANEL_HEIGHT; ++y) {
        if (panel.pixels[static_cast<std::size_t>(y) * panel.width + x] != BACKGROUND) {
            return false;
        }
    }
    return true;
}

// Copies count columns of from, from column first, into to at column at.
void CopyColumns(const Panel& from, int first, int count, Panel* to, int at) {
    for (int y = 0; y < PANEL_HEIGHT; ++y) {
        std::copy_n(&from.pixels[static_cast<std::size_t>(y) * from.width + first], count,
                    &to->pixels[static_cast<std::size_t>(y) * to->width + at]);
    }
}

// The note in width columns: its verdict, the mark, and as much of its end (the file's name,
// or the reason) as fits, starting between two glyphs. Where not even the verdict fits, only
// the end, cut on its left.
const Panel& CutTo(int width) {
    if (width >= note.panel.width) {
        return note.panel;
    }
    if (note.cut.width == width) {
        return note.cut;
    }
    Panel& cut = note.cut;
    cut.width = width;
    cut.pixels.assign(static_cast<std::size_t>(width) * PANEL_HEIGHT, BACKGROUND);
    int head = note.head;
    int mark = note.mark.width;
    // Room for the verdict, the mark and a few glyphs of the end.
    if (head + mark + 4 * TEXT_HEIGHT > width) {
        head = MARGIN;
        mark = 0;
    }
    CopyColumns(note.panel, 0, head, &cut, 0);
    CopyColumns(note.mark, 0, mark, &cut, head);
    int from = note.panel.width - (width - head - mark);
    while (from < note.panel.width - MARGIN && !BlankColumn(note.panel, from)) {
        ++from;
    }
    const int count = note.panel.width - from;
    CopyColumns(note.panel, from, count, &cut, width - count);
    return cut;
}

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
    note.panel = Render(text, MARGIN);
    note.cut = Panel{};
    note.mark = Render(CUT_MARK, 0);
    // The verdict ends at the first ": ", its space included.
    const std::size_t verdict = text.find(": ");
    note.head = verdict == std::string::npos
                    ? MARGIN
                    : std::min(Render(text.substr(0, verdict + 2), MARGIN).width - MARGIN,
                               note.panel.width);
}

SCALE_Rect NOTE_Rect(SCALE_Rect frame, std::int64_t now_ns) {
    if (!note.shown || now_ns >= note.until_ns) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    const int unit = SCALE_OverlayUnit(frame.h);
    const int room = frame.w / unit - 2 * SIDE;
    const int width = std::min(note.panel.width, room);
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
        width > note.panel.width) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    if (!whole && !note.changed && !Covered(rect, overwritten, count)) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    note.changed = false;
    const Panel& panel = CutTo(width);
    for (int y = 0; y < rect.h; ++y) {
        const std::uint32_t* in = &panel.pixels[static_cast<std::size_t>(y / unit) * panel.width];
        auto* out =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                             static_cast<std::ptrdiff_t>(rect.y + y) * pitch) +
            rect.x;
        for (int x = 0; x < rect.w; ++x) {
            out[x] = in[x / unit];
        }
    }
    return rect;
}
