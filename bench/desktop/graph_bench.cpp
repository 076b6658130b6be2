// The timing graph's cost: the program's whole frames on the SDL2 backend with the graph shown,
// beside the same frames with it hidden in one run, in CPU time (the pacer's sleep is no
// cost); and the graph's drawing alone beside a plain fill of the same pixels.
//
// Runs on SDL's dummy video driver, whose window surface takes the path X11 takes without a
// GPU: the frame scaled into a 1024 x 768 surface, the graph drawn over it and sent with it.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/common/ratio.h"
#include "display/display.h"
#include "effect/effect.h"
#include "platform/desktop/graph.h"
#include "platform/desktop/options.h"
#include "platform/window.h"
#include "shell/shell.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// Twenty seconds of frames at the pacer's 60 Hz, in blocks of a sixth of a second.
constexpr int FRAMES = 1200;
constexpr int BLOCK = 10;

bool ready = false;

double ThreadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

LRESULT BenchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The program's start-up, as far as frames need it, on a picture of its own in a scratch
// directory.
bool StartProgram() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char dir[] = "/tmp/graph-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        return false;
    }
    std::vector<unsigned char> picture(WIDTH * HEIGHT * 3);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<unsigned char>(i * 7 / 3);
    }
    std::FILE* file = std::fopen("image.raw", "wb");
    bool written =
        file != nullptr && std::fwrite(picture.data(), 1, picture.size(), file) == picture.size();
    if (file != nullptr) {
        std::fclose(file);
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = BenchProc;
    wc.lpszClassName = "graph_bench";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "graph_bench", "graph_bench", WS_POPUP, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                nullptr, nullptr, nullptr, nullptr);
    static std::vector<std::uint8_t> frame(WIDTH * HEIGHT * 4);
    Framebuffer = frame.data();
    bool started = written && hwnd != nullptr && DDRAW_Init(WIDTH, HEIGHT, 32, hwnd) == 1 &&
                   FFX_Init(Framebuffer) == 1;
    std::remove("image.raw");
    rmdir(dir);
    return started;
}

// Frames in blocks of BLOCK with the graph shown and hidden in turn, so that both see the
// same machine; the first frame of each block (which shows or puts back the graph) is left
// out. Counters: CPU per frame with and without the graph, and the graph's share as the
// median over neighbouring pairs of blocks, which a machine shared with other work disturbs
// least.
void BM_FrameWithGraph(benchmark::State& state) {
    if (!ready) {
        state.SkipWithError("the program did not start on the dummy driver");
        return;
    }
    std::vector<double> block_seconds;
    double seconds_on = 0.0;
    double seconds_off = 0.0;
    double block = 0.0;
    int frame = 0;
    for (auto _ : state) {
        bool shown = (frame / BLOCK) % 2 == 0;
        bool first = GRAPH_Shown() != shown;
        if (first) {
            GRAPH_Toggle();
            if (frame > 0) {
                block_seconds.push_back(block);
            }
            block = 0.0;
        }
        double start = ThreadCpuSeconds();
        FFX_Update(Framebuffer, static_cast<float>(frame) / 60.0f);
        DDRAW_Present();
        DDRAW_Flip();
        double spent = ThreadCpuSeconds() - start;
        state.SetIterationTime(spent);
        if (!first) {
            (shown ? seconds_on : seconds_off) += spent;
            block += spent;
        }
        ++frame;
    }
    std::vector<double> shares;
    for (std::size_t i = 0; i + 1 < block_seconds.size(); i += 2) {
        shares.push_back((block_seconds[i] - block_seconds[i + 1]) / block_seconds[i + 1] * 100.0);
    }
    std::sort(shares.begin(), shares.end());
    const double frames_per_side = static_cast<double>(FRAMES) / 2 - FRAMES / (2 * BLOCK);
    state.counters["shown_us"] = seconds_on / frames_per_side * 1e6;
    state.counters["hidden_us"] = seconds_off / frames_per_side * 1e6;
    state.counters["graph_pct"] = shares.empty() ? 0.0 : shares[shares.size() / 2];
}
BENCHMARK(BM_FrameWithGraph)->UseManualTime()->Iterations(FRAMES);

// The graph's drawing alone, all of it (as after a toggle, or in the renderer path), over an
// output of 1920 x 1080 (unit 1) or 3840 x 2160 (unit 2), with 120 intervals recorded...
void BM_GraphDraw(benchmark::State& state) {
    const int unit = static_cast<int>(state.range(0));
    const int width = unit == 1 ? 1920 : 3840;
    const int height = unit == 1 ? 1080 : 2160;
    std::vector<std::uint32_t> output(static_cast<std::size_t>(width) * height);
    if (!GRAPH_Shown()) {
        GRAPH_Toggle();
    }
    for (std::int64_t i = 0; i <= 120; ++i) {
        GRAPH_Flipped(1'000'000'000 + i * (16'666'667 + (i % 7) * 1'000'000));
    }
    SCALE_Rect frame = OPT_FrameRect(width, height, WIDTH, HEIGHT, OPT_Scale::FIT);
    SCALE_Rect rect = GRAPH_Rect(frame);
    for (auto _ : state) {
        GRAPH_Draw(output.data(), width * 4, rect, 16'666'667, true, nullptr, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphDraw)->Arg(1)->Arg(2);

// ... beside filling its rectangle with one colour, row by row.
void BM_GraphDrawFloor(benchmark::State& state) {
    const int unit = static_cast<int>(state.range(0));
    const int width = unit == 1 ? 1920 : 3840;
    const int height = unit == 1 ? 1080 : 2160;
    std::vector<std::uint32_t> output(static_cast<std::size_t>(width) * height);
    SCALE_Rect rect = GRAPH_Rect(OPT_FrameRect(width, height, WIDTH, HEIGHT, OPT_Scale::FIT));
    for (auto _ : state) {
        for (int y = rect.y; y < rect.y + rect.h; ++y) {
            std::fill_n(output.data() + static_cast<std::size_t>(y) * width + rect.x, rect.w,
                        0xFF181818u);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphDrawFloor)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
    ready = StartProgram();
    return BENCH_RunWithFloors(argc, argv,
                               "the graph's drawing beside a fill; its share of a frame is "
                               "BM_FrameWithGraph's graph_pct, goal under 2");
}
