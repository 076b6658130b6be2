// The SDL2 backend's display half: the frame scaled nearest-neighbour into the window's own
// surface where the CPU draws anyway, or into a renderer where a GPU does; flips paced.
#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_desktop.h"
#include "platform/surfaces.h"

namespace {

constexpr int DEFAULT_REFRESH_HZ = 60;
constexpr std::int64_t NS_PER_S = 1'000'000'000;
// Vsync is trusted only while it holds presents to at least this share of a refresh period;
// it is checked over this many presents.
constexpr double VSYNC_MIN_SHARE = 0.75;
constexpr int VSYNC_CHECK_FRAMES = 60;
constexpr DWORD MAX_FRAME_SIDE = 16384;
constexpr DWORD BYTES_PER_PIXEL = 4;
constexpr DWORD PITCH_ALIGN = 64;
// Names in GL_RENDERER of OpenGL implementations that draw with the CPU.
constexpr const char* SOFTWARE_GL[] = {"llvmpipe", "softpipe", "swrast", "software"};
// Where a GPU's render node would be; without one every OpenGL is drawn by the CPU.
constexpr const char* DRI_DIR = "/dev/dri";
constexpr const char* RENDER_NODE_PREFIX = "renderD";
// The rectangles one present sends at most; more changed runs are merged into the last one.
constexpr int MAX_SENT_RECTS = 16;

// Renderers by measurement, per video driver, where SDL's window surface is not to be had.
// On Wayland (no window surface in SDL 2.26) OpenGL ES 2 costs the least CPU when Mesa
// draws it, and is as good as any where a GPU does.
struct DriverRenderer {
    const char* video_driver;
    const char* renderer;
};
constexpr DriverRenderer PREFERRED_RENDERERS[] = {{"wayland", "opengles2"}};

enum class Path { NONE, WINDOW_SURFACE, RENDERER };

SDL_Window* target = nullptr;
Path path = Path::NONE;
int frame_width = 0;
int frame_height = 0;
bool lost = false;
bool has_frame = false;
// The frame the last flip showed, for screenshots: the layer keeps it as its front buffer
// until the next flip.
const void* shown_pixels = nullptr;
LONG shown_pitch = 0;
bool real_vsync = false;
int refresh_hz = DEFAULT_REFRESH_HZ;
std::int64_t next_deadline_ns = 0;
int vsync_check_count = 0;
std::int64_t vsync_check_start_ns = 0;

// The renderer path.
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;

// The window-surface path. The surface is SDL's; it is found again whenever SDL made a new
// one (a size change), and the bars and the whole frame are drawn then, and only then.
SDL_Surface* surface = nullptr;
int surface_width = 0;
int surface_height = 0;
void* surface_pixels = nullptr;
SDL_Rect area{0, 0, 0, 0};
// The frame last scaled into the surface, so that only rows that differ are scaled and sent
// (unused at 1:1, where the surface's area is that frame); and for each column of the area,
// the frame column it shows.
std::unique_ptr<std::uint32_t[]> shown;
std::unique_ptr<int[]> column_of;
int column_count = 0;
bool surface_fresh = false;
// The frame being presented, while a present runs.
const std::uint8_t* present_pixels = nullptr;
LONG present_pitch = 0;
SDL_Rect sent[MAX_SENT_RECTS];
int sent_count = 0;
// Where the timing graph was drawn into the surface, empty when it was not.
SDL_Rect graph_drawn{0, 0, 0, 0};

std::int64_t NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * NS_PER_S + now.tv_nsec;
}

std::int64_t PeriodNs() {
    return NS_PER_S / refresh_hz;
}

int DisplayRefresh(SDL_Window* window) {
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(window);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) {
        return mode.refresh_rate;
    }
    return DEFAULT_REFRESH_HZ;
}

bool Named(const char* value, const char* name) {
    return value != nullptr && SDL_strcasecmp(value, name) == 0;
}

bool HasRenderNode() {
    DIR* dir = opendir(DRI_DIR);
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (SDL_strncmp(entry->d_name, RENDER_NODE_PREFIX, SDL_strlen(RENDER_NODE_PREFIX)) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Whether the window surface is the way: where OpenGL would be drawn by the CPU, which can be
// known before any OpenGL context is made (so Mesa is never loaded for nothing), and on the
// drivers that show nothing. A renderer named in SDL_RENDER_DRIVER is used as named instead.
bool WindowSurfaceFirst(SDL_Window* window) {
    if (SDL_getenv("SDL_RENDER_DRIVER") != nullptr) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (Named(driver, "dummy") || Named(driver, "offscreen")) {
        return true;
    }
    return Named(driver, "x11") && (!HasRenderNode() || BACKEND_SdlX11DrawsGlInSoftware(window));
}

// Whether a renderer SDL made is OpenGL drawn by the CPU after all (a render node whose
// driver Mesa cannot use): the window surface then does the same work for far less.
bool DrawsGlInSoftware(SDL_Renderer* made) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(made, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = get_string != nullptr
                           ? reinterpret_cast<const char*>(get_string(GL_RENDERER_NAME))
                           : nullptr;
    if (name == nullptr) {
        return false;
    }
    for (const char* software : SOFTWARE_GL) {
        if (SDL_strcasestr(name, software) != nullptr) {
            return true;
        }
    }
    return false;
}

// The index of the renderer measured best for the current video driver, -1 for SDL's choice.
int PreferredRenderer() {
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const DriverRenderer& preferred : PREFERRED_RENDERERS) {
        if (!Named(driver, preferred.video_driver)) {
            continue;
        }
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && Named(info.name, preferred.renderer)) {
                return i;
            }
        }
    }
    return -1;
}

void DropTexture() {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    has_frame = false;
    shown_pixels = nullptr;
}

void ForgetSurface() {
    surface = nullptr;
    surface_pixels = nullptr;
    surface_width = 0;
    surface_height = 0;
    sent_count = 0;
    graph_drawn = SDL_Rect{0, 0, 0, 0};
}

void DropPath() {
    DropTexture();
    if (renderer != nullptr) {
        DESK_GraphForget();
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    ForgetSurface();
    path = Path::NONE;
    target = nullptr;
    lost = false;
    next_deadline_ns = 0;
}

// A renderer with vsync where a GPU draws; the software renderer's vsync (when it is asked
// for by name) only emulates it with a coarse timer, so the pacer takes over there.
bool MakeRenderer(SDL_Window* window) {
    SDL_Renderer* made = nullptr;
    const Uint32 gpu = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
    int preferred = PreferredRenderer();
    if (preferred >= 0) {
        made = SDL_CreateRenderer(window, preferred, gpu);
    }
    if (made == nullptr) {
        made = SDL_CreateRenderer(window, -1, gpu);
    }
    if (made == nullptr) {
        made = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (made == nullptr) {
        BACKEND_SdlReportFailure("SDL_CreateRenderer failed");
        return false;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(made, &info);
    real_vsync =
        (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    if (!real_vsync) {
        SDL_RenderSetVSync(made, 0);
    }
    renderer = made;
    return true;
}

bool MakePath(SDL_Window* window) {
    DropPath();
    if (WindowSurfaceFirst(window)) {
        path = Path::WINDOW_SURFACE;
    } else if (!MakeRenderer(window)) {
        return false;
    } else if (SDL_getenv("SDL_RENDER_DRIVER") == nullptr &&
               Named(SDL_GetCurrentVideoDriver(), "x11") && DrawsGlInSoftware(renderer)) {
        DESK_GraphForget();
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        path = Path::WINDOW_SURFACE;
    } else {
        path = Path::RENDERER;
    }
    if (path == Path::WINDOW_SURFACE) {
        real_vsync = false;
    }
    target = window;
    refresh_hz = DisplayRefresh(window);
    vsync_check_count = 0;
    return true;
}

bool MakeTexture() {
    DropTexture();
    // xRGB: the words' top byte is 0, which as alpha would reach the window's own pixels
    // through OpenGL, and a compositor (weston) then shows the frame as transparent.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                frame_width, frame_height);
    if (texture == nullptr) {
        BACKEND_SdlReportFailure("SDL_CreateTexture failed");
        return false;
    }
    // Blending would mix the frame with what lies under it.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return true;
}

// What the frame's size needs besides the path itself: the texture, or the copy of the frame
// shown last. Never allocates per frame.
bool MakeFrameStore() {
    has_frame = false;
    shown_pixels = nullptr;
    if (path == Path::RENDERER) {
        return MakeTexture();
    }
    shown.reset(new (std::nothrow)
                    std::uint32_t[std::size_t(frame_width) * std::size_t(frame_height)]);
    ForgetSurface();
    return shown != nullptr;
}

// Sleeps to the deadline itself and spins not at all: waking some tens of microseconds late
// (the kernel's timer slack) shows nowhere, since no real vertical blank is being hit, while
// even a short spin before every deadline showed as a few percent of the process's CPU.
void SleepUntil(std::int64_t deadline_ns) {
    timespec wake{static_cast<time_t>(deadline_ns / NS_PER_S),
                  static_cast<long>(deadline_ns % NS_PER_S)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

// Holds flips to one per refresh period. A flip more than a period late shows at once and
// starts the schedule afresh, so a stall is not followed by a burst.
void Pace() {
    std::int64_t now = NowNs();
    std::int64_t period = PeriodNs();
    if (next_deadline_ns == 0 || now > next_deadline_ns + period) {
        next_deadline_ns = now;
    } else if (now < next_deadline_ns) {
        SleepUntil(next_deadline_ns);
    }
    next_deadline_ns += period;
}

// Some drivers accept vsync and then do not wait (virtual X servers, some compositors): when
// presents come much faster than the refresh rate, vsync is dropped for the pacer.
void CheckVsync() {
    std::int64_t now = NowNs();
    if (vsync_check_count == 0) {
        vsync_check_start_ns = now;
    }
    if (++vsync_check_count <= VSYNC_CHECK_FRAMES) {
        return;
    }
    double expected = static_cast<double>(VSYNC_CHECK_FRAMES) * static_cast<double>(PeriodNs());
    if (static_cast<double>(now - vsync_check_start_ns) < expected * VSYNC_MIN_SHARE) {
        real_vsync = false;
        SDL_RenderSetVSync(renderer, 0);
        next_deadline_ns = 0;
    }
    vsync_check_count = 0;
}

// ---- The window-surface path ------------------------------------------------------------------

// Where each column of the area takes its pixel from: nearest-neighbour, the column whose
// span covers the destination column's left edge.
bool MapColumns() {
    if (column_count != area.w || column_of == nullptr) {
        column_of.reset(new (std::nothrow) int[std::size_t(area.w > 0 ? area.w : 1)]);
        column_count = column_of != nullptr ? area.w : 0;
    }
    if (column_of == nullptr) {
        return false;
    }
    for (int x = 0; x < area.w; ++x) {
        column_of[x] = static_cast<int>(std::int64_t{x} * frame_width / area.w);
    }
    return true;
}

// The first destination row or column of area length dest_len that shows source line src of
// src_len: the inverse of the nearest-neighbour mapping, rounded up.
int FirstShowing(int src, int src_len, int dest_len) {
    return static_cast<int>((std::int64_t{src} * dest_len + src_len - 1) / src_len);
}

enum class Found { SURFACE, NONE, WRONG_FORMAT };

// Takes SDL's window surface, finding it again when SDL made a new one. A new or resized one
// gets its bars and then a whole frame.
Found FindSurface() {
    SDL_Surface* now = SDL_GetWindowSurface(target);
    if (now == nullptr) {
        return Found::NONE;
    }
    if (now == surface && now->w == surface_width && now->h == surface_height &&
        now->pixels == surface_pixels) {
        return Found::SURFACE;
    }
    ForgetSurface();
    const Uint32 format = now->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        return Found::WRONG_FORMAT;
    }
    area = BACKEND_SdlFrameArea(now->w, now->h, frame_width, frame_height);
    if (!MapColumns() || SDL_FillRect(now, nullptr, 0) != 0) {
        return Found::NONE;
    }
    surface = now;
    surface_width = now->w;
    surface_height = now->h;
    surface_pixels = now->pixels;
    surface_fresh = true;
    return Found::SURFACE;
}

std::uint32_t* SurfaceRow(int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                            std::ptrdiff_t{y} * surface->pitch);
}

// At 1:1 the surface's area itself is the frame shown last: rows are compared with it and
// copied straight into it, with no copy of their own to keep.
bool OneToOne() {
    return area.w == frame_width && area.h == frame_height;
}

// Scales frame columns [x0, x1) of shown rows [y0, y1) into the area, nearest-neighbour; a
// destination row that shows the same frame row as the one above it is a copy of it.
SDL_Rect ScaleRows(int x0, int x1, int y0, int y1) {
    const int dx0 = FirstShowing(x0, frame_width, area.w);
    const int dx1 = FirstShowing(x1, frame_width, area.w);
    const int dy0 = FirstShowing(y0, frame_height, area.h);
    const int dy1 = FirstShowing(y1, frame_height, area.h);
    const bool one_to_one = area.w == frame_width;
    const std::size_t bytes = std::size_t(dx1 - dx0) * BYTES_PER_PIXEL;
    int last_row = -1;
    for (int dy = dy0; dy < dy1; ++dy) {
        const int fy = static_cast<int>(std::int64_t{dy} * frame_height / area.h);
        std::uint32_t* out = SurfaceRow(area.y + dy) + area.x;
        if (fy == last_row) {
            std::memcpy(out + dx0, SurfaceRow(area.y + dy - 1) + area.x + dx0, bytes);
            continue;
        }
        const std::uint32_t* in = shown.get() + std::ptrdiff_t{fy} * frame_width;
        if (one_to_one) {
            std::memcpy(out + dx0, in + dx0, bytes);
        } else {
            for (int dx = dx0; dx < dx1; ++dx) {
                out[dx] = in[column_of[dx]];
            }
        }
        last_row = fy;
    }
    return SDL_Rect{area.x + dx0, area.y + dy0, dx1 - dx0, dy1 - dy0};
}

// Adds a rectangle to send this present. Past the limit the last one grows to cover it.
void MarkChanged(const SDL_Rect& rect) {
    if (rect.w <= 0 || rect.h <= 0) {
        return;
    }
    if (sent_count < MAX_SENT_RECTS) {
        sent[sent_count++] = rect;
        return;
    }
    SDL_Rect& last = sent[MAX_SENT_RECTS - 1];
    SDL_UnionRect(&last, &rect, &last);
}

// Copies the frame's rows that differ from the ones shown, and scales each run of them into
// the surface (at 1:1 they are compared with the surface and copied into it), marking what
// changed; with a fresh surface every row counts as changed.
void TakeChangedRows(const std::uint8_t* pixels, LONG pitch) {
    const bool direct = OneToOne();
    int run_start = -1;
    int run_x0 = frame_width;
    int run_x1 = 0;
    const std::size_t row_bytes = std::size_t(frame_width) * BYTES_PER_PIXEL;
    for (int y = 0; y <= frame_height; ++y) {
        bool changed = false;
        if (y < frame_height) {
            const auto* in =
                reinterpret_cast<const std::uint32_t*>(pixels + std::ptrdiff_t{y} * pitch);
            std::uint32_t* copy = direct ? SurfaceRow(area.y + y) + area.x
                                         : shown.get() + std::ptrdiff_t{y} * frame_width;
            if (surface_fresh) {
                std::memcpy(copy, in, row_bytes);
                changed = true;
                run_x0 = 0;
                run_x1 = frame_width;
            } else if (std::memcmp(copy, in, row_bytes) != 0) {
                int x0 = 0;
                while (copy[x0] == in[x0]) {
                    ++x0;
                }
                int x1 = frame_width;
                while (copy[x1 - 1] == in[x1 - 1]) {
                    --x1;
                }
                std::memcpy(copy + x0, in + x0, std::size_t(x1 - x0) * BYTES_PER_PIXEL);
                changed = true;
                run_x0 = x0 < run_x0 ? x0 : run_x0;
                run_x1 = x1 > run_x1 ? x1 : run_x1;
            }
        }
        if (changed && run_start < 0) {
            run_start = y;
        } else if (!changed && run_start >= 0) {
            MarkChanged(direct ? SDL_Rect{area.x + run_x0, area.y + run_start, run_x1 - run_x0,
                                          y - run_start}
                               : ScaleRows(run_x0, run_x1, run_start, y));
            run_start = -1;
            run_x0 = frame_width;
            run_x1 = 0;
        }
    }
}

// For an overlay that moves or goes, called from DrawOverlay: puts back what the frame being
// presented (or a bar) shows under a rectangle of the surface, and has it sent.
void RestoreUnder(const SDL_Rect& rect) {
    SDL_Rect bounds{0, 0, surface_width, surface_height};
    SDL_Rect clipped;
    if (surface == nullptr || !SDL_IntersectRect(&rect, &bounds, &clipped)) {
        return;
    }
    SDL_FillRect(surface, &clipped, 0);
    SDL_Rect inside;
    if (SDL_IntersectRect(&clipped, &area, &inside)) {
        if (OneToOne()) {
            for (int y = inside.y; y < inside.y + inside.h; ++y) {
                const std::uint8_t* in =
                    present_pixels + std::ptrdiff_t{y - area.y} * present_pitch;
                std::memcpy(SurfaceRow(y) + inside.x,
                            in + std::ptrdiff_t{inside.x - area.x} * BYTES_PER_PIXEL,
                            std::size_t(inside.w) * BYTES_PER_PIXEL);
            }
        } else {
            const auto first = [](int dest, int dest_len, int src_len) {
                return static_cast<int>(std::int64_t{dest} * src_len / dest_len);
            };
            const int x0 = first(inside.x - area.x, area.w, frame_width);
            const int x1 = first(inside.x + inside.w - 1 - area.x, area.w, frame_width) + 1;
            const int y0 = first(inside.y - area.y, area.h, frame_height);
            const int y1 = first(inside.y + inside.h - 1 - area.y, area.h, frame_height) + 1;
            ScaleRows(x0, x1, y0, y1);
        }
    }
    MarkChanged(clipped);
}

// ---- Overlay point --------------------------------------------------------------------------
// Runs once per present after the frame is scaled into the pixels that will be shown and
// before they are sent: in the window-surface path into `surface` (whatever is drawn there
// must be passed to MarkChanged; a frame row that changes later is scaled over it, and
// RestoreUnder puts back what it covered), in the renderer path into `renderer` with the frame
// already copied to frame. The timing graph (F3) is drawn here.
void DrawOverlay(SDL_Surface* into_surface, SDL_Renderer* into_renderer, const SDL_Rect& frame) {
    if (into_renderer != nullptr) {
        if (!DESK_GraphRender(into_renderer, frame, PeriodNs())) {
            BACKEND_SdlReportFailure("Drawing the timing graph failed");
        }
        return;
    }
    SDL_Rect rect = DESK_GraphShown() ? DESK_GraphRect(frame) : SDL_Rect{0, 0, 0, 0};
    bool whole = !SDL_RectEquals(&rect, &graph_drawn);
    if (whole) {
        if (graph_drawn.w > 0) {
            RestoreUnder(graph_drawn);
        }
        graph_drawn = rect;
    }
    if (rect.w > 0) {
        // Only what the frame's changed rows covered and what the graph changed is drawn and
        // sent: the graph costs a column or two per frame.
        MarkChanged(DESK_GraphDraw(into_surface->pixels, into_surface->pitch, rect, PeriodNs(),
                                   whole, sent, sent_count));
    }
}

// The window surface went away or cannot be had: the surfaces count as lost, and Restore
// tries again. Said once, not on every frame that fails the same way.
HRESULT LoseWindowSurface(const char* what) {
    static bool said = false;
    if (!said) {
        BACKEND_SdlReportFailure(what);
        said = true;
    }
    ForgetSurface();
    lost = true;
    PLAT_LoseSurfaces();
    return DDERR_SURFACELOST;
}

HRESULT PresentToRenderer(const void* pixels, LONG pitch);

HRESULT PresentToSurface(const void* pixels, LONG pitch) {
    switch (FindSurface()) {
        case Found::SURFACE:
            break;
        case Found::NONE:
            return LoseWindowSurface("SDL_GetWindowSurface failed");
        case Found::WRONG_FORMAT:
            // Not 32-bit xRGB (a display of another depth): SDL's renderer converts instead.
            if (!MakeRenderer(target) || !MakeTexture()) {
                return DDERR_GENERIC;
            }
            path = Path::RENDERER;
            return PresentToRenderer(pixels, pitch);
    }
    sent_count = 0;
    present_pixels = static_cast<const std::uint8_t*>(pixels);
    present_pitch = pitch;
    TakeChangedRows(present_pixels, pitch);
    has_frame = true;
    DrawOverlay(surface, nullptr, area);
    Pace();
    int result = 0;
    if (surface_fresh) {
        sent[0] = SDL_Rect{0, 0, surface_width, surface_height};
        sent_count = 1;
        result = SDL_UpdateWindowSurface(target);
    } else if (sent_count > 0) {
        result = SDL_UpdateWindowSurfaceRects(target, sent, sent_count);
    }
    surface_fresh = false;
    // SDL answers so when it made the surface invalid (a size change under way).
    return result == 0 ? DD_OK : LoseWindowSurface("SDL_UpdateWindowSurfaceRects failed");
}

// Shows the last frame again: the surface still holds it, or a new one gets it from the
// layer's front buffer, which holds it until the next flip.
void RedrawSurface() {
    if (FindSurface() != Found::SURFACE) {
        return;
    }
    if (surface_fresh && shown_pixels != nullptr) {
        TakeChangedRows(static_cast<const std::uint8_t*>(shown_pixels), shown_pitch);
        surface_fresh = false;
    }
    SDL_UpdateWindowSurface(target);
}

// ---- The renderer path -----------------------------------------------------------------------

bool DrawFrame() {
    int out_width = 0;
    int out_height = 0;
    SDL_GetRendererOutputSize(renderer, &out_width, &out_height);
    SDL_Rect dest = BACKEND_SdlFrameArea(out_width, out_height, frame_width, frame_height);
    if (SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0 ||
        SDL_RenderClear(renderer) != 0 || SDL_RenderCopy(renderer, texture, nullptr, &dest) != 0) {
        BACKEND_SdlReportFailure("Drawing the frame failed");
        return false;
    }
    DrawOverlay(nullptr, renderer, dest);
    return true;
}

HRESULT PresentToRenderer(const void* pixels, LONG pitch) {
    if (SDL_UpdateTexture(texture, nullptr, pixels, pitch) != 0) {
        BACKEND_SdlReportFailure("SDL_UpdateTexture failed");
        return DDERR_GENERIC;
    }
    has_frame = true;
    if (!DrawFrame()) {
        return DDERR_GENERIC;
    }
    if (real_vsync) {
        SDL_RenderPresent(renderer);
        CheckVsync();
    } else {
        Pace();
        SDL_RenderPresent(renderer);
    }
    return DD_OK;
}

// After a frame was shown: kept for screenshots, timed for the graph, and said with --verbose
// the first time.
void Shown(const void* pixels, LONG pitch) {
    shown_pixels = pixels;
    shown_pitch = pitch;
    DESK_GraphFlipped(NowNs());
    if (!DESK_StartLineDue()) {
        return;
    }
    int out_width = surface_width;
    int out_height = surface_height;
    const char* name = "window surface";
    SDL_RendererInfo info{};
    if (path == Path::RENDERER) {
        SDL_GetRendererOutputSize(renderer, &out_width, &out_height);
        SDL_GetRendererInfo(renderer, &info);
        name = info.name;
    }
    DESK_SayStart(name, real_vsync, refresh_hz, out_width, out_height,
                  BACKEND_SdlFrameArea(out_width, out_height, frame_width, frame_height),
                  frame_width, frame_height);
}

}  // namespace

SDL_Rect BACKEND_SdlFrameArea(int out_width, int out_height, int width, int height) {
    return DESK_FrameRect(out_width, out_height, width, height, DESK_ScaleMode());
}

void BACKEND_SdlWindowMade(SDL_Window* window) {
    MakePath(window);
}

void BACKEND_SdlWindowGone(SDL_Window* window) {
    if (window == target) {
        DropPath();
    }
}

void BACKEND_SdlRenderReset() {
    lost = true;
    PLAT_LoseSurfaces();
}

void BACKEND_SdlRedraw() {
    if (!has_frame || lost) {
        return;
    }
    if (path == Path::WINDOW_SURFACE) {
        RedrawSurface();
    } else if (path == Path::RENDERER && DrawFrame()) {
        SDL_RenderPresent(renderer);
    }
}

bool BACKEND_SdlRealVsync() {
    return real_vsync;
}

int BACKEND_SdlRefreshRate() {
    return refresh_hz;
}

bool BACKEND_SdlUsesWindowSurface() {
    return path == Path::WINDOW_SURFACE;
}

int BACKEND_SdlSentRects(const SDL_Rect** rects) {
    *rects = sent;
    return path == Path::WINDOW_SURFACE ? sent_count : 0;
}

HRESULT BACKEND_CreateDevice() {
    return BACKEND_SdlVideoReady() ? DD_OK : DDERR_GENERIC;
}

HRESULT BACKEND_SetCooperativeLevel(HWND hwnd, DWORD flags) {
    SDL_Window* window = BACKEND_SdlWindow(hwnd);
    if (window == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // Desktop full screen: a real mode switch misbehaves without a window manager and
    // disturbs other monitors; the frame is scaled instead.
    // A window instead when the user asked for one (--window, F11).
    bool full_screen =
        (flags & DDSCL_FULLSCREEN) != 0 && (flags & DDSCL_EXCLUSIVE) != 0 && DESK_FullScreen();
    // Without a window manager the window already covers the display as made: asking SDL
    // would only wait 100 ms for a move nobody makes. SDL then counts it as a window.
    bool nothing_to_do = full_screen && BACKEND_SdlX11WithoutWindowManager(window) &&
                         (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0;
    if (!nothing_to_do &&
        SDL_SetWindowFullscreen(window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        BACKEND_SdlReportFailure("SDL_SetWindowFullscreen failed");
        return DDERR_GENERIC;
    }
    if (window != target && (!MakePath(window) || (frame_width != 0 && !MakeFrameStore()))) {
        return DDERR_GENERIC;
    }
    return DD_OK;
}

HRESULT BACKEND_SetDisplayMode(DWORD width, DWORD height, DWORD bpp) {
    if (bpp != 32 || width == 0 || height == 0 || width > MAX_FRAME_SIDE ||
        height > MAX_FRAME_SIDE) {
        return DDERR_UNSUPPORTEDMODE;
    }
    if (path == Path::NONE) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    frame_width = static_cast<int>(width);
    frame_height = static_cast<int>(height);
    refresh_hz = DisplayRefresh(target);
    return MakeFrameStore() ? DD_OK : DDERR_UNSUPPORTEDMODE;
}

LONG BACKEND_SurfacePitch(DWORD row_bytes) {
    return static_cast<LONG>((row_bytes + PITCH_ALIGN - 1) / PITCH_ALIGN * PITCH_ALIGN);
}

HRESULT BACKEND_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    if (lost || path == Path::NONE || (path == Path::RENDERER && texture == nullptr) ||
        (path == Path::WINDOW_SURFACE && shown == nullptr)) {
        return DDERR_SURFACELOST;
    }
    if (static_cast<int>(width) != frame_width || static_cast<int>(height) != frame_height ||
        pitch < static_cast<LONG>(width * BYTES_PER_PIXEL)) {
        return DDERR_INVALIDPARAMS;
    }
    HRESULT hr = path == Path::WINDOW_SURFACE ? PresentToSurface(pixels, pitch)
                                              : PresentToRenderer(pixels, pitch);
    if (hr == DD_OK) {
        Shown(pixels, pitch);
    }
    return hr;
}

HRESULT BACKEND_Restore() {
    if (target == nullptr) {
        return DDERR_GENERIC;
    }
    if (path == Path::NONE && !MakePath(target)) {
        return DDERR_GENERIC;
    }
    if (frame_width != 0 && !MakeFrameStore()) {
        return DDERR_GENERIC;
    }
    lost = false;
    return DD_OK;
}

void BACKEND_SdlLayoutChanged() {
    ForgetSurface();
}

bool BACKEND_SdlShownFrame(const void** pixels, int* pitch, int* width, int* height) {
    if (shown_pixels == nullptr || lost) {
        return false;
    }
    *pixels = shown_pixels;
    *pitch = static_cast<int>(shown_pitch);
    *width = frame_width;
    *height = frame_height;
    return true;
}
