// The shared scaler (SCALE_Rows) on a whole 640 x 480 frame at the sizes users show it, beside
// the plain column lookup per pixel it replaced, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/scale.h"

namespace {

constexpr int SRC_W = 640;
constexpr int SRC_H = 480;

struct Sizes {
    std::vector<std::uint32_t> src;
    std::vector<std::uint32_t> dest;
    std::vector<int> column_of;
    SCALE_Rect area;
};

// The frame fitted into width x height (the fit scale mode's area).
Sizes Make(int width, int height) {
    Sizes s;
    s.src.resize(std::size_t{SRC_W} * SRC_H);
    for (std::size_t i = 0; i < s.src.size(); ++i) {
        s.src[i] = static_cast<std::uint32_t>(i * 2654435761u);
    }
    int w = width;
    int h = width * SRC_H / SRC_W;
    if (h > height) {
        h = height;
        w = height * SRC_W / SRC_H;
    }
    s.area = SCALE_Rect{0, 0, w, h};
    s.dest.resize(std::size_t(w) * h);
    s.column_of.resize(std::size_t(w));
    SCALE_MapColumns(SRC_W, w, s.column_of.data());
    return s;
}

void SetLabel(benchmark::State& state, const Sizes& s) {
    state.SetLabel(std::to_string(s.area.w) + "x" + std::to_string(s.area.h));
    state.SetBytesProcessed(state.iterations() * std::int64_t(s.dest.size()) * 4);
}

void BM_ScaleRows(benchmark::State& state) {
    Sizes s = Make(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const SCALE_Source32 source{s.src.data(), SRC_W * 4, SRC_W, SRC_H};
    const SCALE_Target32 target{reinterpret_cast<std::uint8_t*>(s.dest.data()),
                                std::ptrdiff_t{s.area.w} * 4, s.area, s.column_of.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(SCALE_Rows(source, target, 0, SRC_W, 0, SRC_H));
        benchmark::ClobberMemory();
    }
    SetLabel(state, s);
}

// The baseline: every destination pixel looked up through the column map, rows repeated by
// copying, as the scaler did before.
void BM_ScaleLookup(benchmark::State& state) {
    Sizes s = Make(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        int last_row = -1;
        for (int dy = 0; dy < s.area.h; ++dy) {
            const int fy = SCALE_Source(dy, s.area.h, SRC_H);
            std::uint32_t* out = s.dest.data() + std::size_t(dy) * s.area.w;
            if (fy == last_row) {
                std::copy(out - s.area.w, out, out);
                continue;
            }
            const std::uint32_t* in = s.src.data() + std::size_t(fy) * SRC_W;
            for (int dx = 0; dx < s.area.w; ++dx) {
                out[dx] = in[s.column_of[dx]];
            }
            last_row = fy;
        }
        benchmark::ClobberMemory();
    }
    SetLabel(state, s);
}

void Screens(benchmark::internal::Benchmark* b) {
    b->Args({1280, 960})->Args({1920, 1080})->Args({2560, 1440})->Args({3840, 2160});
}

BENCHMARK(BM_ScaleLookup)->Apply(Screens);
BENCHMARK(BM_ScaleRows)->Apply(Screens);

}  // namespace

BENCHMARK_MAIN();
