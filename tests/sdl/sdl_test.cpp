// The SDL2 backend under SDL's dummy driver: device, flip chain, what a flip puts in the
// window, text, pacing, events turned into messages, lost surfaces, clocks and boxes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/clocks.h"
#include "platform/desktop/graph.h"
#include "platform/desktop/options.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_pace.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_video.h"
#include "platform/surfaces.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tests/common/flip_chain.h"

// What XCOMPOSEFILE held whenever it was unset: video starts with an empty compose table and
// the backend puts the environment back right after. The real unsetenv does the work.
char compose_file_when_unset[64] = "";

extern "C" int unsetenv(const char* name) noexcept {
    using Unsetenv = int (*)(const char*);
    static const auto real = reinterpret_cast<Unsetenv>(dlsym(RTLD_NEXT, "unsetenv"));
    if (std::strcmp(name, "XCOMPOSEFILE") == 0) {
        const char* value = std::getenv(name);
        std::snprintf(compose_file_when_unset, sizeof compose_file_when_unset, "%s",
                      value != nullptr ? value : "(not set)");
    }
    return real(name);
}

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// Read before anything starts SDL's video, which runs with an empty compose table of its own.
const bool COMPOSE_FILE_GIVEN = std::getenv("XCOMPOSEFILE") != nullptr;

struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Message> received;
// Whether the procedure refuses the screen saver and the monitor's power-down, as bandroll's does.
bool refuse_screen_saver = true;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    received.push_back({msg, wParam, lParam});
    if (msg == WM_SYSCOMMAND && !refuse_screen_saver) {
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // Nothing else goes to DefWindowProcA: a WM_CLOSE must not end the window under test.
    return 0;
}

double CpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One window and one flip chain per process, as the layer allows.
class SdlBackendTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "sdl_test";
        ASSERT_NE(RegisterClassA(&wc), 0);
        hwnd = CreateWindowExA(0, "sdl_test", "sdl_test", WS_POPUP, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOW);
        SetFocus(hwnd);
        ASSERT_EQ(TEST_MakeFlipChain(hwnd, WIDTH, HEIGHT, &dd, &primary, &back), DD_OK);
    }

    void SetUp() override {
        ASSERT_NE(back, nullptr);
        Pump();
        received.clear();
        refuse_screen_saver = true;
    }

    // Delivers every pending event and dispatches what it queued.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }

    static SDL_Window* Window() { return VID_Window(hwnd); }
    static bool FullScreen() { return (SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN) != 0; }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

    static void PushWindowEvent(Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(Window());
        event.window.event = what;
        Push(event);
    }

    // Fills the back buffer: pixel (x, y) gets fill(x, y).
    template <typename Fill>
    static void Paint(Fill fill) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(back->Lock(nullptr, &desc, 0, nullptr), DD_OK);
        auto* rows = static_cast<std::uint8_t*>(desc.lpSurface);
        for (int y = 0; y < HEIGHT; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(rows + y * desc.lPitch);
            for (int x = 0; x < WIDTH; ++x) {
                row[x] = fill(x, y);
            }
        }
        ASSERT_EQ(back->Unlock(nullptr), DD_OK);
    }

    static std::uint32_t Pattern(int x, int y) {
        return static_cast<std::uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | (x >> 8) << 4 |
                                          (y >> 8));
    }

    static HWND hwnd;
    static IDirectDraw7* dd;
    static IDirectDrawSurface7* primary;
    static IDirectDrawSurface7* back;
};

HWND SdlBackendTest::hwnd = nullptr;
IDirectDraw7* SdlBackendTest::dd = nullptr;
IDirectDrawSurface7* SdlBackendTest::primary = nullptr;
IDirectDrawSurface7* SdlBackendTest::back = nullptr;

// The title bar and task bar say what the user started; the program's own window keeps the
// title it gave.
TEST_F(SdlBackendTest, WindowIsBorderlessDesktopFullScreenTitledBandroll) {
    EXPECT_STREQ(SDL_GetWindowTitle(Window()), "bandroll");
    PLAT_WindowRecord record{};
    ASSERT_TRUE(PLAT_WindowRecordOf(hwnd, &record));
    EXPECT_STREQ(record.title, "sdl_test");
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(Window(), &width, &height);
    EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(height, GetSystemMetrics(SM_CYSCREEN));
    Uint32 flags = SDL_GetWindowFlags(Window());
    EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_NE(flags & SDL_WINDOW_BORDERLESS, 0u);
}

TEST_F(SdlBackendTest, LockGivesTheFrameAtARowAlignedPitchAndRefusesASecondLock) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(back->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    EXPECT_NE(desc.lpSurface, nullptr);
    EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(WIDTH));
    EXPECT_EQ(desc.dwHeight, static_cast<DWORD>(HEIGHT));
    EXPECT_GE(desc.lPitch, WIDTH * 4);
    EXPECT_EQ(desc.lPitch % 64, 0);
    DDSURFACEDESC2 again{};
    again.dwSize = sizeof again;
    EXPECT_EQ(back->Lock(nullptr, &again, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(back->Unlock(nullptr), DD_OK);
    EXPECT_EQ(PLAT_LockBalance(), 0);
}

// The window's own pixels after a flip: the frame's words unchanged, scaled nearest-neighbour
// into the largest centred area that keeps 4:3, black around it. The renderer path is held to
// whole scales only: how SDL's own scaler rounds elsewhere is SDL's.
TEST_F(SdlBackendTest, FlipShowsTheWordsScaledAndCentredWithBlackAround) {
    struct Case {
        int window_width, window_height, left, top, width, height;
    };
    const Case cases[] = {
        {640, 480, 0, 0, 640, 480},      // the frame's own size: a plain copy
        {1280, 1000, 0, 20, 1280, 960},  // bars above and below
        {1500, 960, 110, 0, 1280, 960},  // bars left and right
        {1000, 700, 33, 0, 933, 700},    // no whole scale
        {300, 500, 0, 137, 300, 225},    // smaller than the frame
    };
    // Leaving exclusive mode gives the window back its own size, which the cases set.
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height);
        if (!DEV_UsesWindowSurface() && (c.width % WIDTH != 0 || c.height % HEIGHT != 0)) {
            continue;
        }
        SDL_SetWindowSize(Window(), c.window_width, c.window_height);
        Pump();
        Paint(Pattern);
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
        SDL_Surface* shown = SDL_GetWindowSurface(Window());
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->w, c.window_width);
        ASSERT_EQ(shown->h, c.window_height);
        ASSERT_EQ(shown->format->BytesPerPixel, 4);
        int wrong = 0;
        for (int y = 0; y < shown->h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(shown->pixels) + y * shown->pitch);
            for (int x = 0; x < shown->w; ++x) {
                bool inside =
                    x >= c.left && y >= c.top && x < c.left + c.width && y < c.top + c.height;
                std::uint32_t expected = inside ? Pattern((x - c.left) * WIDTH / c.width,
                                                          (y - c.top) * HEIGHT / c.height)
                                                : 0;
                if ((row[x] & 0x00FFFFFF) != expected) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
}

// After the first frame into a surface (all of it sent, bars included) a flip sends only the
// rectangles of the area that show pixels that changed, and leaves the bars alone. The window
// surface's alone: a renderer sends whole frames, so the renderer runs leave this out.
TEST_F(SdlBackendTest, WindowSurfaceOnlyFlipSendsOnlyWhatChangedAndDrawsTheBarsOnce) {
    ASSERT_TRUE(DEV_UsesWindowSurface()) << "run on the renderer: the renderer runs leave it out";
    struct Case {
        int window_width, window_height;
        std::vector<SDL_Rect> expected;  // for the changes below
    };
    const Case cases[] = {
        {640, 480, {{5, 10, 3, 3}, {600, 300, 40, 1}}},
        {1280, 1000, {{10, 40, 6, 6}, {1200, 620, 80, 2}}},
        {1000, 700, {{41, 15, 4, 4}, {908, 438, 58, 1}}},
    };
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height);
        SDL_SetWindowSize(Window(), c.window_width, c.window_height);
        Pump();
        const SDL_Rect* rects = nullptr;
        Paint(Pattern);
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
        ASSERT_EQ(DEV_SentRects(&rects), 1);
        EXPECT_TRUE(rects[0].x == 0 && rects[0].y == 0 && rects[0].w == c.window_width &&
                    rects[0].h == c.window_height);
        // A mark in a bar stays: the bars are not drawn again per frame.
        SDL_Surface* shown = SDL_GetWindowSurface(Window());
        auto* corner = static_cast<std::uint32_t*>(shown->pixels);
        const bool bars = c.window_width != WIDTH;
        if (bars) {
            *corner = 0x00ABCDEF;
        }
        Paint(Pattern);
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
        EXPECT_EQ(DEV_SentRects(&rects), 0) << "nothing changed";
        if (!bars) {
            // At 1:1 the surface is what is compared with: a pixel drawn over (an overlay's
            // remains) is put back by the next frame.
            *corner = 0x00ABCDEF;
            Paint(Pattern);
            ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
            ASSERT_EQ(DEV_SentRects(&rects), 1);
            EXPECT_TRUE(rects[0].x == 0 && rects[0].y == 0 && rects[0].w == 1 && rects[0].h == 1);
            EXPECT_EQ(*corner & 0x00FFFFFF, Pattern(0, 0));
        }

        Paint([](int x, int y) {
            bool first = x >= 5 && x < 8 && y >= 10 && y < 13;
            bool second = x >= 600 && y == 300;
            return first || second ? 0x00FFFFFFu : Pattern(x, y);
        });
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
        const int count = DEV_SentRects(&rects);
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rects[i].x, c.expected[i].x);
            EXPECT_EQ(rects[i].y, c.expected[i].y);
            EXPECT_EQ(rects[i].w, c.expected[i].w);
            EXPECT_EQ(rects[i].h, c.expected[i].h);
        }
        if (bars) {
            EXPECT_EQ(*corner, 0x00ABCDEFu) << "bar drawn again";
        }
    }
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
}

TEST(FrameArea, LargestCentredAreaOfTheFramesShape) {
    struct Case {
        int out_width, out_height, left, top, width, height;
    };
    const Case cases[] = {
        {640, 480, 0, 0, 640, 480},
        {1920, 1080, 240, 0, 1440, 1080},
        {1280, 1024, 0, 32, 1280, 960},
        {481, 1000, 0, 320, 481, 360},
        {1, 1, 0, 0, 1, 0},
        {0, 480, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.out_width << "x" << c.out_height);
        SCALE_Rect area = OPT_FrameArea(c.out_width, c.out_height, WIDTH, HEIGHT);
        EXPECT_EQ(area.x, c.left);
        EXPECT_EQ(area.y, c.top);
        EXPECT_EQ(area.w, c.width);
        EXPECT_EQ(area.h, c.height);
    }
}

TEST_F(SdlBackendTest, TextDrawsWhiteGlyphsInTheTopLeftCorner) {
    Paint([](int, int) { return 0u; });
    HDC hdc = nullptr;
    ASSERT_EQ(back->GetDC(&hdc), DD_OK);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, 0xFFFFFFFF);
    EXPECT_TRUE(TextOutA(hdc, 0, 0, "60.0 fps", 8));
    ASSERT_EQ(back->ReleaseDC(hdc), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(back->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    int white_inside = 0;
    int lit_outside = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(desc.lpSurface) + y * desc.lPitch);
        for (int x = 0; x < WIDTH; ++x) {
            bool corner = x < 100 && y < 20;
            if (corner && (row[x] & 0x00FFFFFF) == 0x00FFFFFF) {
                ++white_inside;
            } else if (!corner && row[x] != 0) {
                ++lit_outside;
            }
        }
    }
    back->Unlock(nullptr);
    EXPECT_GT(white_inside, 20);
    EXPECT_EQ(lit_outside, 0);
}

// The common code trusts the glyph hook's bitmap: the font's line, bytes inside the rows.
TEST(SdlGlyphs, LineIsAboutSixteenPixelsHighAndEmptyTextGivesNoPixels) {
    BACKEND_Glyphs glyphs{};
    ASSERT_TRUE(BACKEND_RenderText("Hg!", 2, &glyphs));  // only the first two characters
    EXPECT_GE(glyphs.height, 14);
    EXPECT_LE(glyphs.height, 18);
    EXPECT_GE(glyphs.width, 12);
    EXPECT_LE(glyphs.width, 24);
    EXPECT_GE(glyphs.pitch, glyphs.width);
    int covered = 0;
    for (int row = 0; row < glyphs.height; ++row) {
        for (int col = 0; col < glyphs.width; ++col) {
            covered += glyphs.pixels[row * glyphs.pitch + col] != 0;
        }
    }
    EXPECT_GT(covered, 20);
    EXPECT_LT(covered, glyphs.width * glyphs.height / 2);

    ASSERT_TRUE(BACKEND_RenderText("", 0, &glyphs));
    EXPECT_EQ(glyphs.width, 0);
}

// The dummy driver only pretends to sync, so the deadline pacer holds the flips: about the
// refresh rate, and asleep for most of each period rather than spinning. Both buffers of the
// chain hold the same frame, as most of the program's rows do from frame to frame, so that
// what is timed is the pacer and not the scaling of an unoptimised build.
TEST_F(SdlBackendTest, FlipsArePacedAtTheRefreshRateWithoutSpinning) {
    ASSERT_FALSE(REND_RealVsync());
    const int rate = PACE_RefreshRate();
    const int flips = rate / 2;
    for (int i = 0; i < 2; ++i) {
        Paint(Pattern);
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);  // the second starts the schedule
    }
    double wall0 = WallSeconds();
    double cpu0 = CpuSeconds();
    for (int i = 0; i < flips; ++i) {
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    }
    double wall = WallSeconds() - wall0;
    double cpu = CpuSeconds() - cpu0;
    double expected = static_cast<double>(flips) / rate;
    EXPECT_GT(wall, expected * 0.8);
    // Wide enough for a loaded machine (the test runs alone); a pacer that sleeps not at all
    // or spins shows in the two other bounds.
    EXPECT_LT(wall, expected * 4.0);
    EXPECT_LT(cpu, wall * 0.5) << "cpu " << cpu << " s over " << wall << " s";
}

TEST_F(SdlBackendTest, PlatformEventsBecomeMessages) {
    struct Case {
        const char* name;
        SDL_Event event;
        UINT msg;
        WPARAM wParam;
    };
    auto key = [](SDL_Keycode sym, Uint8 repeat) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        event.key.repeat = repeat;
        return event;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = SDL_GetWindowID(Window());
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = close.window.windowID;
    const Case cases[] = {
        {"escape", key(SDLK_ESCAPE, 0), WM_KEYDOWN, VK_ESCAPE},
        {"space repeated", key(SDLK_SPACE, 1), WM_KEYDOWN, VK_SPACE},
        {"letter", key(SDLK_q, 0), WM_KEYDOWN, 'Q'},
        {"digit", key(SDLK_7, 0), WM_KEYDOWN, '7'},
        {"function key", key(SDLK_F5, 0), WM_KEYDOWN, 0x74},
        {"unmapped key", key(SDLK_APPLICATION, 0), WM_KEYDOWN, 0},
        {"quit request", quit, WM_CLOSE, 0},
        {"window close", close, WM_CLOSE, 0},
        {"pointer move", motion, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        Push(c.event);
        Pump();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].msg, c.msg);
        EXPECT_EQ(received[0].wParam, c.wParam);
        if (c.msg == WM_KEYDOWN) {
            EXPECT_EQ((received[0].lParam >> 30) & 1, c.event.key.repeat);
        }
    }
}

// Screenshots in a directory; 0 when there is none.
int ScreenshotsIn(const char* dir) {
    DIR* listing = opendir(dir);
    int pngs = 0;
    while (dirent* entry = listing != nullptr ? readdir(listing) : nullptr) {
        pngs += std::strncmp(entry->d_name, "bandroll-", 9) == 0;
    }
    if (listing != nullptr) {
        closedir(listing);
    }
    return pngs;
}

// Screenshots go into the pictures folder of the home (made for them), never the current
// directory (here the home itself).
bool OneScreenshotInPictures() {
    return ScreenshotsIn("Pictures") == 1 && ScreenshotsIn(".") == 0;
}

SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    return event;
}

// A fresh directory made current and the home for a test's screenshots (which go into its
// Pictures); the directory and home before come back after.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        const char* home = std::getenv("HOME");
        home_ = home != nullptr ? home : "";
        made_ =
            mkdtemp(dir_) != nullptr && getcwd(here_, sizeof here_) != nullptr && chdir(dir_) == 0;
        setenv("HOME", dir_, 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("BANDROLL_SCREENSHOT_DIR");
    }
    ~ScratchDirectory() {
        setenv("HOME", home_.c_str(), 1);
        if (made_ && chdir(here_) == 0) {
            std::filesystem::remove_all(dir_);
        }
    }
    bool Made() const { return made_; }

  private:
    char dir_[32] = "/tmp/sdl-keys-XXXXXX";
    char here_[4096] = "";
    std::string home_;
    bool made_ = false;
};

TEST_F(SdlBackendTest, TheBackendsOwnKeysActAndNeverReachTheProgram) {
    Paint(Pattern);
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Made());
    ASSERT_TRUE(FullScreen());

    struct Case {
        const char* name;
        SDL_Event event;
        bool (*done)();
    };
    const Case cases[] = {
        {"F3 shows the graph", KeyDown(SDLK_F3, KMOD_NONE), [] { return GRAPH_Shown(); }},
        {"F3 hides it", KeyDown(SDLK_F3, KMOD_NONE), [] { return !GRAPH_Shown(); }},
        {"F10 to integer", KeyDown(SDLK_F10, KMOD_NONE),
         [] { return OPT_ScaleMode() == OPT_Scale::INTEGER; }},
        {"F10 to stretch", KeyDown(SDLK_F10, KMOD_LSHIFT),
         [] { return OPT_ScaleMode() == OPT_Scale::STRETCH; }},
        {"F10 back to fit", KeyDown(SDLK_F10, KMOD_NONE),
         [] { return OPT_ScaleMode() == OPT_Scale::FIT; }},
        {"F11 to a window", KeyDown(SDLK_F11, KMOD_NONE), [] { return !FullScreen(); }},
        {"Alt+Enter to full screen", KeyDown(SDLK_RETURN, KMOD_LALT), [] { return FullScreen(); }},
        {"F12 saves the frame shown in ~/Pictures", KeyDown(SDLK_F12, KMOD_NONE),
         OneScreenshotInPictures},
        // Held down, each acts once: its auto-repeats are swallowed, never acted on.
        {"F12 held saves no more", KeyDown(SDLK_F12, KMOD_NONE, 1), OneScreenshotInPictures},
        {"F3 held keeps the graph hidden", KeyDown(SDLK_F3, KMOD_NONE, 1),
         [] { return !GRAPH_Shown(); }},
        {"F10 held keeps fit", KeyDown(SDLK_F10, KMOD_NONE, 1),
         [] { return OPT_ScaleMode() == OPT_Scale::FIT; }},
        {"F11 held stays full screen", KeyDown(SDLK_F11, KMOD_NONE, 1),
         [] { return FullScreen(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        Push(c.event);
        Pump();
        EXPECT_TRUE(received.empty()) << "the program got message " << received[0].msg;
        EXPECT_TRUE(c.done());
    }
    // Enter without Alt is the program's.
    received.clear();
    Push(KeyDown(SDLK_RETURN, KMOD_NONE));
    Pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, 0x0Du);
}

// A storm of the backend's keys costs one frame: the keys queued together make at most one
// window-mode change (the last state wins) and one screenshot, and none when a quit request
// came with them, which the program gets at once.
TEST_F(SdlBackendTest, KeyStormsAreFoldedAndAQuitAmongThemComesFirst) {
    Paint(Pattern);
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Made());
    ASSERT_TRUE(FullScreen());

    struct Case {
        const char* name;
        int f11;
        int f12;
        bool escape;
        bool full_after;
        int shots_after;
    };
    const Case cases[] = {
        {"an even number of F11: no change", 4, 0, false, true, 0},
        {"an odd number: one change, three F12: one screenshot", 5, 3, false, false, 1},
        {"ESC among them: no change, ESC to the program", 3, 0, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        for (int i = 0; i < c.f11; ++i) {
            Push(KeyDown(SDLK_F11));
        }
        for (int i = 0; i < c.f12; ++i) {
            Push(KeyDown(SDLK_F12));
        }
        if (c.escape) {
            Push(KeyDown(SDLK_ESCAPE));
        }
        Pump();
        EXPECT_EQ(FullScreen(), c.full_after);
        EXPECT_EQ(ScreenshotsIn("Pictures"), c.shots_after);
        ASSERT_EQ(received.size(), c.escape ? 1u : 0u);
        if (c.escape) {
            EXPECT_EQ(received[0].wParam, WPARAM{VK_ESCAPE});
        }
    }
}

TEST_F(SdlBackendTest, SignalsAskTheWindowToClose) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue;  // inherited as ignored: SDL leaves it so, as it should
        }
        received.clear();
        ASSERT_EQ(raise(signal), 0);
        Pump();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].msg, WM_CLOSE);
    }
}

// Focus changes run the activation sequence; the screen saver stays off only while an active
// window's procedure refuses it.
TEST_F(SdlBackendTest, FocusActivatesAndTheScreenSaverFollowsTheProcedure) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    received.clear();
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "procedure refuses" : "procedure allows");
        refuse_screen_saver = refuse;
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        Pump();
        EXPECT_TRUE(SDL_IsScreenSaverEnabled());
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        Pump();
        ASSERT_EQ(received.size(), 4u);
        EXPECT_EQ(received[0].msg, WM_ACTIVATEAPP);
        EXPECT_EQ(received[0].wParam, 0u);
        EXPECT_EQ(received[1].msg, WM_ACTIVATEAPP);
        EXPECT_EQ(received[1].wParam, 1u);
        EXPECT_EQ(received[2].wParam, SC_SCREENSAVE);
        EXPECT_EQ(received[3].wParam, SC_MONITORPOWER);
        EXPECT_EQ(SDL_IsScreenSaverEnabled(), refuse ? SDL_FALSE : SDL_TRUE);
        received.clear();
    }
}

// Damage while inactive is repaired from the last frame shown, since no flip will come; while
// active the next flip repaints it, so nothing is drawn then.
TEST_F(SdlBackendTest, ExposedWhileInactiveShowsTheLastFrameAgain) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    Paint(Pattern);
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    SDL_Surface* surface = SDL_GetWindowSurface(Window());
    ASSERT_NE(surface, nullptr);
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    const std::size_t bytes = std::size_t(surface->pitch) * std::size_t(surface->h);
    const std::vector<std::uint8_t> shown(pixels, pixels + bytes);
    const std::vector<std::uint8_t> damaged(bytes, 0x5A);

    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        if (!active) {
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            Pump();
        }
        std::copy(damaged.begin(), damaged.end(), pixels);
        // As after a size change: the surface path must take the whole frame again.
        DEV_LayoutChanged();
        PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
        Pump();
        EXPECT_TRUE(std::equal(pixels, pixels + bytes, (active ? damaged : shown).begin()));
    }
}

// While inactive the program sleeps in WaitMessage: it must wake for a sent activation alone
// and use next to no CPU meanwhile.
TEST_F(SdlBackendTest, WaitMessageSleepsUntilAnActivation) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    received.clear();
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(Window());
        event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&event);
    });
    double wall0 = WallSeconds();
    double cpu0 = CpuSeconds();
    EXPECT_TRUE(WaitMessage());
    double wall = WallSeconds() - wall0;
    double cpu = CpuSeconds() - cpu0;
    waker.join();
    EXPECT_GT(wall, 0.25);
    EXPECT_LT(cpu, wall * 0.2) << "cpu " << cpu << " s over " << wall << " s";
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].msg, WM_ACTIVATEAPP);
    EXPECT_EQ(received[0].wParam, 1u);
}

TEST_F(SdlBackendTest, RendererResetLosesTheSurfacesUntilRestored) {
    for (Uint32 type : {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET}) {
        SCOPED_TRACE(type);
        SDL_Event event{};
        event.type = type;
        Push(event);
        Pump();
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(back->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACELOST);
        EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACELOST);
        ASSERT_EQ(primary->Restore(), DD_OK);
        Paint(Pattern);
        EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK);
    }
}

TEST_F(SdlBackendTest, CursorShowsAndHides) {
    SetCursor(nullptr);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(SdlBackendTest, StartingVideoLeavesNoComposeTableBehindForLaterChildren) {
    if (COMPOSE_FILE_GIVEN) {
        GTEST_SKIP() << "XCOMPOSEFILE is set in this environment";
    }
    // SDL started with the empty table, and the environment was put back afterwards.
    EXPECT_STREQ(compose_file_when_unset, "/dev/null");
    EXPECT_EQ(std::getenv("XCOMPOSEFILE"), nullptr);
}

TEST_F(SdlBackendTest, ClocksAreMillisecondsOfTheMonotonicClock) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto expected = static_cast<DWORD>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                       static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
    DWORD ticks = GetTickCount();
    DWORD time = timeGetTime();
    EXPECT_LE(ticks - expected, 2u);
    EXPECT_LE(time - ticks, 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(GetTickCount() - ticks, 50u);
}

TEST_F(SdlBackendTest, MessageBoxWithNoScreenToShowItGoesToStandardError) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(hwnd, "Video mode not found\n", "Error", MB_OK), 0);
    EXPECT_EQ(MessageBoxA(nullptr, "FFX_Init", "ERROR", MB_OK | MB_ICONWARNING), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Video mode not found\nERROR: FFX_Init\n");
}

// Asked to quit while start-up was blocked: nobody would answer a box now. It is not waited
// for, its line says so, and the program still hears the request.
TEST_F(SdlBackendTest, BoxAfterASignalIsNotWaitedFor) {
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    if (current.sa_handler == SIG_IGN) {
        GTEST_SKIP() << "SIGTERM inherited as ignored";
    }
    ASSERT_EQ(raise(SIGTERM), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "FFX_Init", "ERROR", MB_OK | MB_ICONWARNING), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: FFX_Init (not answered: quitting as asked)\n");
    Pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].msg, WM_CLOSE);
}

}  // namespace
