// The frame-timing graph (F3): the last flip intervals as bars, drawn over the shown output and
// never into the program's frame.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/desktop/graph.h"

#include "platform/backend.h"

namespace {

constexpr int INTERVALS = 120;
// The panel at its smallest, in pixels: a margin, a text line, the bars, a margin.
constexpr int MARGIN = 4;
constexpr int BAR_WIDTH = 2;
constexpr int TEXT_HEIGHT = 16;
constexpr int BARS_TOP = MARGIN + TEXT_HEIGHT + MARGIN;
// The bars' height covers two refresh periods; the period's line lies halfway.
constexpr int BARS_HEIGHT = 64;
constexpr int PANEL_WIDTH = MARGIN + INTERVALS * BAR_WIDTH + MARGIN;
constexpr int PANEL_HEIGHT = BARS_TOP + BARS_HEIGHT + MARGIN;
constexpr int MISSED_TICK = 3;
// Its distance from the frame's edges, in panel pixels.
constexpr int OFFSET = 8;
// The text is renewed this often, so that it can be read and costs nothing per frame.
constexpr int TEXT_EVERY = 30;
constexpr double MISSED_SHARE = 1.5;
constexpr double NS_PER_MS = 1e6;

constexpr std::uint32_t BACKGROUND = 0xFF181818;
// The sweep's cursor: the column the next interval goes to, just right of the newest bar.
constexpr std::uint32_t CURSOR = 0xFF585858;
constexpr std::uint32_t ON_TIME = 0xFF40C040;
constexpr std::uint32_t MISSED = 0xFFE03030;
constexpr std::uint32_t PERIOD_LINE = 0xFFE0E000;
constexpr std::uint32_t TEXT = 0xFFFFFFFF;

struct GraphState {
    bool shown = false;
    std::int64_t last_flip_ns = 0;
    // A ring of the last intervals; entry j is also the bar column j it is drawn in, so that
    // the bars sweep left to right and a new interval changes one column only.
    std::int64_t intervals[INTERVALS] = {};
    int count = 0;
    int next = 0;  // the ring position (and column) of the next interval: the sweep's gap
    int since_text = 0;
    bool text_stale = true;
    // The graph at its smallest, kept up to date column by column; what changed in it since
    // it was last put out is noted until then.
    std::uint32_t panel[PANEL_WIDTH * PANEL_HEIGHT] = {};
    bool panel_stale = true;
    bool column_changed[INTERVALS] = {};
    bool text_changed = false;
};
GraphState graph;

std::uint32_t* PanelRow(int y) {
    return graph.panel + y * PANEL_WIDTH;
}

// The interval i places before the newest (0 = newest).
std::int64_t Recent(int i) {
    return graph.intervals[(graph.next - 1 - i + INTERVALS) % INTERVALS];
}

bool Missed(std::int64_t interval, std::int64_t period_ns) {
    return static_cast<double>(interval) > MISSED_SHARE * static_cast<double>(period_ns);
}

void FillPanel(int top, int bottom, std::uint32_t color) {
    std::fill(PanelRow(top), PanelRow(bottom), color);
}

void DrawText(std::int64_t period_ns) {
    FillPanel(0, BARS_TOP, BACKGROUND);
    graph.text_changed = true;
    GRAPH_Stats stats = GRAPH_Summary(period_ns);
    // The longest wording whose glyphs fit: a platform's font may be wider than another's, and
    // the text is never cut before its unit.
    constexpr const char* WORDINGS[] = {"median %s ms  p99 %s ms", "median %s  p99 %s ms",
                                        "med %s  p99 %s ms"};
    char median[16] = "--.-";
    char p99[16] = "--.-";
    if (stats.count > 0) {
        std::snprintf(median, sizeof median, "%.1f", stats.median_ms);
        std::snprintf(p99, sizeof p99, "%.1f", stats.p99_ms);
    }
    BACKEND_Glyphs glyphs{};
    for (const char* wording : WORDINGS) {
        char line[64];
        std::snprintf(line, sizeof line, wording, median, p99);
        if (!BACKEND_RenderText(line, static_cast<int>(std::strlen(line)), &glyphs)) {
            return;
        }
        if (glyphs.width <= PANEL_WIDTH - 2 * MARGIN) {
            break;
        }
    }
    int width = std::min(glyphs.width, PANEL_WIDTH - 2 * MARGIN);
    int height = std::min(glyphs.height, TEXT_HEIGHT);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = glyphs.pixels + y * glyphs.pitch;
        std::uint32_t* out = PanelRow(MARGIN + y) + MARGIN;
        for (int x = 0; x < width; ++x) {
            if (in[x] != 0) {
                out[x] = TEXT;
            }
        }
    }
}

// Bar column j into the panel: the interval's bar from the bottom (red, and ticked at the top,
// for a missed deadline), the period's line across it; the sweep's cursor, where the next bar
// goes, grey; columns not yet reached background.
void DrawColumn(int j, std::int64_t period_ns) {
    const int bottom = BARS_TOP + BARS_HEIGHT;
    const bool recorded = j != graph.next && (graph.count == INTERVALS || j < graph.next);
    int top = bottom;
    bool missed = false;
    if (recorded) {
        std::int64_t interval = graph.intervals[j];
        std::int64_t height = period_ns > 0 ? interval * (BARS_HEIGHT / 2) / period_ns : 0;
        top = bottom - static_cast<int>(std::clamp<std::int64_t>(height, 1, BARS_HEIGHT));
        missed = Missed(interval, period_ns);
    }
    const std::uint32_t color = missed ? MISSED : ON_TIME;
    const std::uint32_t empty = j == graph.next ? CURSOR : BACKGROUND;
    const int x = MARGIN + j * BAR_WIDTH;
    for (int y = BARS_TOP; y < bottom; ++y) {
        bool lit = y >= top || (missed && y < BARS_TOP + MISSED_TICK);
        std::uint32_t c = y == bottom - BARS_HEIGHT / 2 ? PERIOD_LINE : lit ? color : empty;
        std::fill_n(PanelRow(y) + x, BAR_WIDTH, c);
    }
    graph.column_changed[j] = true;
}

// Brings the panel up to date: everything after a toggle, else the text when it is due and
// the columns whose intervals came since.
void UpdatePanel(std::int64_t period_ns) {
    if (graph.panel_stale) {
        FillPanel(0, PANEL_HEIGHT, BACKGROUND);
        graph.text_stale = true;
        for (int j = 0; j < INTERVALS; ++j) {
            DrawColumn(j, period_ns);
        }
        graph.panel_stale = false;
    }
    if (graph.text_stale) {
        DrawText(period_ns);
        graph.text_stale = false;
        graph.since_text = 0;
    }
}

std::uint32_t* OutputRow(void* pixels, int pitch, int y, int x) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * pitch) +
           x;
}

// Puts panel pixels [x0, x1) of row y into rect, each panel pixel a unit x unit square.
void PutSpan(void* pixels, int pitch, SCALE_Rect rect, int unit, int y, int x0, int x1) {
    const std::uint32_t* in = PanelRow(y);
    std::uint32_t* first = OutputRow(pixels, pitch, rect.y + y * unit, rect.x);
    if (unit == 1) {
        std::memcpy(first + x0, in + x0, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
        return;
    }
    if (unit == 2) {
        // The common case past one, in a loop the compiler vectorises.
        for (int x = x0; x < x1; ++x) {
            first[2 * x] = in[x];
            first[2 * x + 1] = in[x];
        }
    } else {
        for (int x = x0; x < x1; ++x) {
            std::fill_n(first + x * unit, unit, in[x]);
        }
    }
    for (int copy = 1; copy < unit; ++copy) {
        std::memcpy(OutputRow(pixels, pitch, rect.y + y * unit + copy, rect.x) + x0 * unit,
                    first + x0 * unit,
                    static_cast<std::size_t>((x1 - x0) * unit) * sizeof(std::uint32_t));
    }
}

// Whether panel row y's pixels in the output were covered by one of the rectangles.
bool Overwritten(SCALE_Rect rect, int unit, int y, const SCALE_Rect* overwritten, int count) {
    SCALE_Rect row{rect.x, rect.y + y * unit, rect.w, unit};
    for (int i = 0; i < count; ++i) {
        if (SCALE_Intersects(row, overwritten[i])) {
            return true;
        }
    }
    return false;
}

// Puts out what the output lacks of the panel: whole rows where it holds nothing of it (all of
// it when whole, rows overwritten, the text rows when the text changed), else only the
// columns that changed. Returns the output rectangle written, empty when nothing was.
SCALE_Rect PutOut(void* pixels, int pitch, SCALE_Rect rect, int unit, bool whole,
                  const SCALE_Rect* overwritten, int count) {
    const int bottom = BARS_TOP + BARS_HEIGHT;
    int first_column = INTERVALS;
    int last_column = -1;
    for (int j = 0; j < INTERVALS; ++j) {
        if (graph.column_changed[j]) {
            first_column = std::min(first_column, j);
            last_column = j;
        }
    }
    int top = PANEL_HEIGHT;
    int end = 0;
    int left = PANEL_WIDTH;
    int right = 0;
    for (int y = 0; y < PANEL_HEIGHT; ++y) {
        bool full = whole || (graph.text_changed && y < BARS_TOP) ||
                    Overwritten(rect, unit, y, overwritten, count);
        if (full) {
            PutSpan(pixels, pitch, rect, unit, y, 0, PANEL_WIDTH);
            left = 0;
            right = PANEL_WIDTH;
        } else if (y >= BARS_TOP && y < bottom && last_column >= 0) {
            for (int j = first_column; j <= last_column; ++j) {
                if (graph.column_changed[j]) {
                    PutSpan(pixels, pitch, rect, unit, y, MARGIN + j * BAR_WIDTH,
                            MARGIN + (j + 1) * BAR_WIDTH);
                }
            }
            left = std::min(left, MARGIN + first_column * BAR_WIDTH);
            right = std::max(right, MARGIN + (last_column + 1) * BAR_WIDTH);
        } else {
            continue;
        }
        top = std::min(top, y);
        end = y + 1;
    }
    std::fill_n(graph.column_changed, INTERVALS, false);
    graph.text_changed = false;
    if (end <= top || right <= left) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    return SCALE_Rect{rect.x + left * unit, rect.y + top * unit, (right - left) * unit,
                      (end - top) * unit};
}

}  // namespace

void GRAPH_Toggle() {
    graph.shown = !graph.shown;
    graph.count = 0;
    graph.next = 0;
    graph.last_flip_ns = 0;
    graph.text_stale = true;
    graph.panel_stale = true;
}

bool GRAPH_Shown() {
    return graph.shown;
}

void GRAPH_Flipped(std::int64_t now_ns) {
    if (!graph.shown) {
        return;
    }
    if (graph.last_flip_ns != 0) {
        graph.intervals[graph.next] = now_ns - graph.last_flip_ns;
        // The new bar's column and the gap that moves on are drawn at the next draw.
        graph.column_changed[graph.next] = true;
        graph.next = (graph.next + 1) % INTERVALS;
        graph.column_changed[graph.next] = true;
        graph.count = std::min(graph.count + 1, INTERVALS);
        if (++graph.since_text >= TEXT_EVERY) {
            graph.text_stale = true;
        }
    }
    graph.last_flip_ns = now_ns;
}

SCALE_Rect GRAPH_Rect(SCALE_Rect frame) {
    int unit = SCALE_OverlayUnit(frame.h);
    SCALE_Rect rect{frame.x + OFFSET * unit, frame.y + frame.h - (OFFSET + PANEL_HEIGHT) * unit,
                    PANEL_WIDTH * unit, PANEL_HEIGHT * unit};
    if (frame.w < (2 * OFFSET + PANEL_WIDTH) * unit ||
        frame.h < (2 * OFFSET + PANEL_HEIGHT) * unit) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    return rect;
}

SCALE_Rect GRAPH_Draw(void* pixels, int pitch, SCALE_Rect rect, std::int64_t period_ns, bool whole,
                      const SCALE_Rect* overwritten, int count) {
    int unit = rect.w / PANEL_WIDTH;
    if (unit < 1 || rect.w != PANEL_WIDTH * unit || rect.h != PANEL_HEIGHT * unit) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    UpdatePanel(period_ns);
    // Columns are drawn into the panel as they are put out, so a column changed twice since
    // costs once.
    for (int j = 0; j < INTERVALS; ++j) {
        if (graph.column_changed[j]) {
            DrawColumn(j, period_ns);
        }
    }
    return PutOut(pixels, pitch, rect, unit, whole, overwritten, count);
}

GRAPH_Stats GRAPH_Summary(std::int64_t period_ns) {
    GRAPH_Stats stats{graph.count, 0.0, 0.0, 0};
    if (graph.count == 0) {
        return stats;
    }
    std::vector<std::int64_t> sorted(graph.count);
    for (int i = 0; i < graph.count; ++i) {
        sorted[i] = Recent(i);
        stats.missed += Missed(sorted[i], period_ns);
    }
    std::sort(sorted.begin(), sorted.end());
    const int n = graph.count;
    double median = n % 2 == 1 ? static_cast<double>(sorted[n / 2])
                               : (static_cast<double>(sorted[n / 2 - 1]) + sorted[n / 2]) / 2.0;
    // Nearest rank: the smallest interval at least 99% of them do not exceed.
    int rank = (99 * n + 99) / 100;
    stats.median_ms = median / NS_PER_MS;
    stats.p99_ms = static_cast<double>(sorted[rank - 1]) / NS_PER_MS;
    return stats;
}
