// The frame's whole road on the CPU with the program's own buffers, hot in cache and cold (a
// large buffer streamed through the cache between frames, as the compositor and the rest of
// a running process do), each beside its floor in the same run: FFX_Update alone against one
// frame copy, and FFX_Update + the present's row copy + the scale of the band's rows into
// window-sized buffers taken in turn, against one pass that restores, rolls and scales only
// the band's rows straight into them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/common/ratio.h"
#include "bench/common/scale_rows.h"
#include "bench/effect/picture.h"
#include "effect/effect.h"

namespace {

using bench_picture::PIXELS;
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr std::size_t FRAME_BYTES = std::size_t{PIXELS} * 4;
constexpr int BAND_HEIGHT = FFX_BAND_BOTTOM - FFX_BAND_TOP;
// More than any last-level cache this runs on.
constexpr std::size_t EVICT_BYTES = std::size_t{64} << 20;
constexpr std::size_t CACHE_LINE = 64;

struct WindowSize {
    int w;
    int h;
};
// 1:1, 2:1, and letterboxed on a wide screen (1440 x 1080 of 1920 x 1080).
constexpr WindowSize SIZES[] = {{640, 480}, {1280, 960}, {1920, 1080}};

// Writes one byte per cache line of a buffer larger than the cache: what was hot is gone.
void Evict() {
    static std::vector<std::uint8_t> junk(EVICT_BYTES);
    for (std::size_t i = 0; i < junk.size(); i += CACHE_LINE) {
        ++junk[i];
    }
    benchmark::DoNotOptimize(junk.data());
}

// Runs step once per iteration, timing only it; before it, evicts the cache when state's
// range(cold_arg) is 1.
template <typename Step>
void Timed(benchmark::State& state, int cold_arg, Step step) {
    const bool cold = state.range(cold_arg) == 1;
    for (auto _ : state) {
        if (cold) {
            Evict();
        }
        const auto start = std::chrono::steady_clock::now();
        step();
        benchmark::ClobberMemory();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_Update(benchmark::State& state) {
    std::vector<std::uint8_t> frame(FRAME_BYTES);
    if (!bench_picture::LoadPicture(frame.data())) {
        state.SkipWithError("cannot load a picture");
        return;
    }
    Timed(state, 0, [&] { FFX_Update(frame.data(), 0.0f); });
    FFX_Shutdown();
}

void BM_UpdateFloor(benchmark::State& state) {
    std::vector<std::uint8_t> from(FRAME_BYTES, 1);
    std::vector<std::uint8_t> to(FRAME_BYTES);
    Timed(state, 0, [&] { std::memcpy(to.data(), from.data(), FRAME_BYTES); });
}

// The window's buffers, two taken in turn as the present does, with the letterbox geometry.
struct Window {
    scale_rows::Area area;
    std::vector<int> column_of;
    std::vector<std::uint32_t> buffers[2];
    int next = 0;
    int band0 = 0;
    int band1 = 0;

    explicit Window(WindowSize size) {
        area = scale_rows::Letterbox(size.w, size.h, WIDTH, HEIGHT);
        column_of.resize(area.w);
        for (int x = 0; x < area.w; ++x) {
            column_of[x] = static_cast<int>(std::int64_t{x} * WIDTH / area.w);
        }
        for (auto& buffer : buffers) {
            buffer.assign(std::size_t(size.w) * size.h, 0);
        }
        band0 = scale_rows::FirstShowing(FFX_BAND_TOP, HEIGHT, area.h);
        band1 = scale_rows::FirstShowing(FFX_BAND_BOTTOM, HEIGHT, area.h);
    }
    std::uint32_t* Take() { return buffers[next ^= 1].data(); }
    int Pitch() const { return (area.x * 2 + area.w) * 4; }
};

void BM_FramePath(benchmark::State& state) {
    std::vector<std::uint32_t> frame(PIXELS);
    std::vector<std::uint32_t> back(PIXELS);
    if (!bench_picture::LoadPicture(reinterpret_cast<std::uint8_t*>(frame.data()))) {
        state.SkipWithError("cannot load a picture");
        return;
    }
    Window window(SIZES[state.range(0)]);
    Timed(state, 1, [&] {
        FFX_Update(reinterpret_cast<std::uint8_t*>(frame.data()), 0.0f);
        for (int y = 0; y < HEIGHT; ++y) {  // the present's copy, row by row at the pitch
            std::memcpy(back.data() + std::size_t(y) * WIDTH, frame.data() + std::size_t(y) * WIDTH,
                        WIDTH * 4);
        }
        scale_rows::Scale(back.data(), WIDTH, HEIGHT, WIDTH * 4, window.Take(), window.Pitch(),
                          window.area, window.column_of, window.band0, window.band1);
    });
    FFX_Shutdown();
}

// One pass: each band row of the window restored, rolled and scaled from the picture.
void BM_FramePathFloor(benchmark::State& state) {
    std::vector<std::uint32_t> picture(PIXELS);
    for (int i = 0; i < PIXELS; ++i) {
        picture[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    }
    Window window(SIZES[state.range(0)]);
    int counter = 8;
    Timed(state, 1, [&] {
        const int offset = ++counter % BAND_HEIGHT;
        std::uint32_t* buffer = window.Take();
        const scale_rows::Area& a = window.area;
        int last_fy = -1;
        for (int y = window.band0; y < window.band1; ++y) {
            std::uint32_t* out = buffer + std::ptrdiff_t(a.y + y) * (window.Pitch() / 4) + a.x;
            const int fy = static_cast<int>(std::int64_t{y} * HEIGHT / a.h);
            if (fy == last_fy) {
                std::memcpy(out, out - window.Pitch() / 4, std::size_t(a.w) * 4);
                continue;
            }
            last_fy = fy;
            const std::uint32_t* row = picture.data() + std::ptrdiff_t{fy} * WIDTH;
            const std::uint32_t* rolled =
                picture.data() +
                std::ptrdiff_t{FFX_BAND_TOP + (fy - FFX_BAND_TOP + offset) % BAND_HEIGHT} * WIDTH;
            if (a.w == WIDTH) {
                std::memcpy(out, row, FFX_BAND_LEFT * 4);
                std::memcpy(out + FFX_BAND_LEFT, rolled + FFX_BAND_LEFT,
                            (FFX_BAND_RIGHT - FFX_BAND_LEFT) * 4);
                std::memcpy(out + FFX_BAND_RIGHT, row + FFX_BAND_RIGHT,
                            (WIDTH - FFX_BAND_RIGHT) * 4);
                continue;
            }
            for (int x = 0; x < a.w; ++x) {
                const int fx = window.column_of[x];
                out[x] = (fx >= FFX_BAND_LEFT && fx < FFX_BAND_RIGHT ? rolled : row)[fx];
            }
        }
    });
}

// Arguments: hot (0) or cold (1); for the path first the window size (0, 1, 2 of SIZES).
// A cold frame waits for a whole eviction: a fixed number of them keeps the run short.
constexpr int COLD_FRAMES = 200;
BENCHMARK(BM_Update)->Arg(0)->UseManualTime();
BENCHMARK(BM_Update)->Arg(1)->UseManualTime()->Iterations(COLD_FRAMES);
BENCHMARK(BM_UpdateFloor)->Arg(0)->UseManualTime();
BENCHMARK(BM_UpdateFloor)->Arg(1)->UseManualTime()->Iterations(COLD_FRAMES);
BENCHMARK(BM_FramePath)->ArgsProduct({{0, 1, 2}, {0}})->UseManualTime();
BENCHMARK(BM_FramePath)->ArgsProduct({{0, 1, 2}, {1}})->UseManualTime()->Iterations(COLD_FRAMES);
BENCHMARK(BM_FramePathFloor)->ArgsProduct({{0, 1, 2}, {0}})->UseManualTime();
BENCHMARK(BM_FramePathFloor)
    ->ArgsProduct({{0, 1, 2}, {1}})
    ->UseManualTime()
    ->Iterations(COLD_FRAMES);

}  // namespace

int main(int argc, char** argv) {
    return BENCH_RunWithFloors(argc, argv,
                               "the frame's road hot and cold (second argument 1): no goal; "
                               "how much a cold cache adds");
}
