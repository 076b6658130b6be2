// The SDL2 backend's frame-timing graph (F3): the last flip intervals as bars, drawn over the
// shown output and never into the program's frame.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_desktop.h"

namespace {

// Both the ring's capacity and the number of bar slots, so the panel's width follows from it: 4 +
// 120 * 2 + 4 = 248 pixels.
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
// Rows of the mark at the top of a missed interval's column, which makes it stand out even when
// its bar is well short of full height.
constexpr int MISSED_TICK = 3;
// Its distance from the frame's edges, in panel pixels.
constexpr int OFFSET = 8;
constexpr int MAX_UNIT = 8;
constexpr int FRAME_HEIGHT = 480;
// The text is renewed this often, so that it can be read and costs nothing per frame.
constexpr int TEXT_EVERY = 30;
// The limit is strict: with a period of 16 ms, an interval of 24 ms is on time and anything longer
// is missed.
constexpr double MISSED_SHARE = 1.5;
constexpr double NS_PER_MS = 1e6;

constexpr std::uint32_t BACKGROUND = 0xFF181818;
constexpr std::uint32_t ON_TIME = 0xFF40C040;
constexpr std::uint32_t MISSED = 0xFFE03030;
constexpr std::uint32_t PERIOD_LINE = 0xFFE0E000;
constexpr std::uint32_t TEXT = 0xFFFFFFFF;

// The intervals form a ring of which only the newest count entries are valid. The panel keeps its
// pixels between draws, which lets the text rows stay while only the bars are redrawn.
struct GraphData {
    bool shown = false;
    // Zero means no flip has been seen since the last toggle, so the next one only sets a starting
    // point.
    std::int64_t last_flip_ns = 0;
    std::int64_t intervals[INTERVALS] = {};
    int count = 0;
    int next = 0;  // ring position of the next interval
    int since_text = 0;
    bool text_stale = true;
    std::uint32_t panel[PANEL_WIDTH * PANEL_HEIGHT] = {};
};
GraphData data;
// The renderer path's copy of the panel, made for the renderer in use.
SDL_Texture* texture = nullptr;
// The size the texture was made with; DESK_GraphRender compares it with the wanted size to know
// when to make another.
int texture_width = 0;
int texture_height = 0;

std::uint32_t* PanelRow(int y) {
    return data.panel + y * PANEL_WIDTH;
}

// The interval i places before the newest (0 = newest).
std::int64_t Recent(int i) {
    // INTERVALS is added so that the remainder is never taken of a negative number: with next at
    // 0, the newest entry is (0 - 1 - 0 + 120) % 120 = 119.
    return data.intervals[(data.next - 1 - i + INTERVALS) % INTERVALS];
}

bool Missed(std::int64_t interval, std::int64_t period_ns) {
    return static_cast<double>(interval) > MISSED_SHARE * static_cast<double>(period_ns);
}

// Fills rows top up to but not including bottom, in one run because the panel's rows have no
// padding between them.
void FillPanel(int top, int bottom, std::uint32_t color) {
    std::fill(PanelRow(top), PanelRow(bottom), color);
}

// Clears the text rows before anything can fail, so a failed rendering leaves them blank until the
// text is next renewed.
void DrawText(std::int64_t period_ns) {
    FillPanel(0, BARS_TOP, BACKGROUND);
    DESK_GraphStats stats = DESK_GraphSummary(period_ns);
    char line[64];
    if (stats.count == 0) {
        std::snprintf(line, sizeof line, "median --.- ms  p99 --.- ms");
    } else {
        std::snprintf(line, sizeof line, "median %.1f ms  p99 %.1f ms", stats.median_ms,
                      stats.p99_ms);
    }
    BACKEND_Glyphs glyphs{};
    if (!BACKEND_RenderText(line, static_cast<int>(std::strlen(line)), &glyphs)) {
        return;
    }
    // Clipped to the space between the margins, so that larger glyphs cannot run into the bars or
    // past a row's end.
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

void DrawBars(std::int64_t period_ns) {
    FillPanel(BARS_TOP, PANEL_HEIGHT, BACKGROUND);
    const int bottom = BARS_TOP + BARS_HEIGHT;
    for (int i = 0; i < data.count; ++i) {
        std::int64_t interval = Recent(i);
        // One period is 32 rows: at a period of 16 ms, 8 ms gives 16 rows and 40 ms gives 80,
        // which the clamp cuts to 64. An unknown period of 0 skips the division and leaves the
        // shortest bar.
        std::int64_t height = period_ns > 0 ? interval * (BARS_HEIGHT / 2) / period_ns : 0;
        // Clamped while still 64 bits wide, so a very long pause cannot overflow the int; the
        // minimum of 1 keeps every interval visible.
        int bar = static_cast<int>(std::clamp<std::int64_t>(height, 1, BARS_HEIGHT));
        bool missed = Missed(interval, period_ns);
        // The newest interval takes the rightmost slot, at 4 + 119 * 2 = 242, and older ones run
        // leftwards, so a part-filled ring leaves the left side empty.
        int left = MARGIN + (INTERVALS - 1 - i) * BAR_WIDTH;
        for (int y = bottom - bar; y < bottom; ++y) {
            std::fill_n(PanelRow(y) + left, BAR_WIDTH, missed ? MISSED : ON_TIME);
        }
        if (missed) {
            for (int y = BARS_TOP; y < BARS_TOP + MISSED_TICK; ++y) {
                std::fill_n(PanelRow(y) + left, BAR_WIDTH, MISSED);
            }
        }
    }
    // Drawn last so that the bars cannot hide it.
    std::fill_n(PanelRow(bottom - BARS_HEIGHT / 2) + MARGIN, INTERVALS * BAR_WIDTH, PERIOD_LINE);
}

// Copies the panel into rect, each panel pixel a unit x unit square.
void Blit(void* pixels, int pitch, SDL_Rect rect, int unit) {
    auto* base = static_cast<std::uint8_t*>(pixels);
    for (int y = 0; y < PANEL_HEIGHT; ++y) {
        // The pitch counts bytes, so the row is found on the byte pointer and only then are rect.x
        // pixels added.
        auto* first = reinterpret_cast<std::uint32_t*>(
                          base + static_cast<std::ptrdiff_t>(rect.y + y * unit) * pitch) +
                      rect.x;
        const std::uint32_t* in = PanelRow(y);
        if (unit == 1) {
            std::memcpy(first, in, PANEL_WIDTH * sizeof(std::uint32_t));
            continue;
        }
        for (int x = 0; x < PANEL_WIDTH; ++x) {
            std::fill_n(first + x * unit, unit, in[x]);
        }
        // The block's first row is already widened; the rows below are copies of it. This relies
        // on rect.w being exactly PANEL_WIDTH * unit, which DESK_GraphDraw checks.
        for (int copy = 1; copy < unit; ++copy) {
            std::memcpy(base + static_cast<std::ptrdiff_t>(rect.y + y * unit + copy) * pitch +
                            static_cast<std::ptrdiff_t>(rect.x) * sizeof(std::uint32_t),
                        first, static_cast<std::size_t>(rect.w) * sizeof(std::uint32_t));
        }
    }
}

}  // namespace

// Forgets the history in both directions, so the time spent hidden never shows up as one huge
// interval.
void DESK_GraphToggle() {
    data.shown = !data.shown;
    data.count = 0;
    data.next = 0;
    data.last_flip_ns = 0;
    data.text_stale = true;
}

bool DESK_GraphShown() {
    return data.shown;
}

void DESK_GraphFlipped(std::int64_t now_ns) {
    if (!data.shown) {
        return;
    }
    if (data.last_flip_ns != 0) {
        data.intervals[data.next] = now_ns - data.last_flip_ns;
        data.next = (data.next + 1) % INTERVALS;
        data.count = std::min(data.count + 1, INTERVALS);
        // Only raises the flag; DESK_GraphDraw resets the counter once it has renewed the text.
        if (++data.since_text >= TEXT_EVERY) {
            data.text_stale = true;
        }
    }
    data.last_flip_ns = now_ns;
}

SDL_Rect DESK_GraphRect(SDL_Rect frame) {
    // One unit per 480 rows of frame: a height of 1080 gives 2, so the panel is 496 x 184 with its
    // top at 1080 - (8 + 92) * 2 = 880.
    int unit = std::clamp(frame.h / FRAME_HEIGHT, 1, MAX_UNIT);
    SDL_Rect rect{frame.x + OFFSET * unit, frame.y + frame.h - (OFFSET + PANEL_HEIGHT) * unit,
                  PANEL_WIDTH * unit, PANEL_HEIGHT * unit};
    // Without room for the panel and its offset on both sides, an empty rectangle tells callers to
    // draw nothing.
    if (frame.w < (2 * OFFSET + PANEL_WIDTH) * unit ||
        frame.h < (2 * OFFSET + PANEL_HEIGHT) * unit) {
        return SDL_Rect{0, 0, 0, 0};
    }
    return rect;
}

void DESK_GraphDraw(void* pixels, int pitch, SDL_Rect rect, std::int64_t period_ns) {
    int unit = rect.w / PANEL_WIDTH;
    // Refuses a rectangle that is not a whole multiple of the panel, including the empty one from
    // DESK_GraphRect, as Blit would write outside it.
    if (unit < 1 || rect.w != PANEL_WIDTH * unit || rect.h != PANEL_HEIGHT * unit) {
        return;
    }
    if (data.text_stale) {
        DrawText(period_ns);
        data.text_stale = false;
        data.since_text = 0;
    }
    DrawBars(period_ns);
    Blit(pixels, pitch, rect, unit);
}

DESK_GraphStats DESK_GraphSummary(std::int64_t period_ns) {
    DESK_GraphStats stats{data.count, 0.0, 0.0, 0};
    if (data.count == 0) {
        return stats;
    }
    // Sorted in a copy, because the bars need the ring in order of time.
    std::vector<std::int64_t> sorted(data.count);
    for (int i = 0; i < data.count; ++i) {
        sorted[i] = Recent(i);
        stats.missed += Missed(sorted[i], period_ns);
    }
    std::sort(sorted.begin(), sorted.end());
    const int n = data.count;
    double median = n % 2 == 1 ? static_cast<double>(sorted[n / 2])
                               : (static_cast<double>(sorted[n / 2 - 1]) + sorted[n / 2]) / 2.0;
    // Nearest rank: the smallest interval at least 99% of them do not exceed.
    int rank = (99 * n + 99) / 100;
    stats.median_ms = median / NS_PER_MS;
    // With 120 intervals the rank is 11979 / 100 = 119, so one longer interval is left out; with a
    // single interval it is 1, never 0.
    stats.p99_ms = static_cast<double>(sorted[rank - 1]) / NS_PER_MS;
    return stats;
}

// Returns true when there is nothing to draw and false only when an SDL call fails.
bool DESK_GraphRender(SDL_Renderer* renderer, SDL_Rect frame, std::int64_t period_ns) {
    SDL_Rect rect = DESK_GraphRect(frame);
    if (!data.shown || rect.w == 0) {
        return true;
    }
    if (texture != nullptr && (texture_width != rect.w || texture_height != rect.h)) {
        DESK_GraphForget();
    }
    if (texture == nullptr) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    rect.w, rect.h);
        if (texture == nullptr) {
            return false;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        texture_width = rect.w;
        texture_height = rect.h;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        return false;
    }
    // The texture holds the panel alone, so it is drawn at 0, 0; the copy to the renderer puts it
    // in its place in the frame.
    DESK_GraphDraw(pixels, pitch, SDL_Rect{0, 0, rect.w, rect.h}, period_ns);
    SDL_UnlockTexture(texture);
    return SDL_RenderCopy(renderer, texture, nullptr, &rect) == 0;
}

// SDL destroys a renderer's textures along with it, so this has to run before the renderer goes,
// or the pointer would dangle. The next DESK_GraphRender that draws makes a new texture.
void DESK_GraphForget() {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
}
