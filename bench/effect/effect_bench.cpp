// Benchmarks of the effect's work, each beside its floor: a memcpy of as many bytes, or one read.
#include "effect/effect.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/ratio.h"
#include "bench/effect/picture.h"

namespace {

using namespace bench_picture;

constexpr std::size_t FRAME_BYTES = std::size_t{PIXELS} * 4;
constexpr int BAND_WIDTH = FFX_BAND_RIGHT - FFX_BAND_LEFT;
constexpr int BAND_HEIGHT = FFX_BAND_BOTTOM - FFX_BAND_TOP;

// Bytes one roll copies: every band row once, and the saved rows once more into scratch.
std::size_t RollBytes(int offset) {
    return std::size_t(BAND_HEIGHT + offset) * BAND_WIDTH * sizeof(std::uint32_t);
}

// Runs load (true when it worked) once per iteration in a directory holding a picture.
void LoadEachIteration(benchmark::State& state, bool (*load)(std::uint8_t* frame)) {
    std::vector<std::uint8_t> frame(FRAME_BYTES);
    std::string dir;
    const std::filesystem::path home = EnterPicture(dir);
    if (home.empty()) {
        state.SkipWithError("cannot write a picture");
        return;
    }
    for (auto _ : state) {
        if (!load(frame.data())) {
            state.SkipWithError("cannot load the picture");
            break;
        }
        benchmark::ClobberMemory();
    }
    LeavePicture(home, dir);
}

// Start-up's load of the picture (from the page cache), beside its floor: one read of the
// file's bytes.
void BM_Init(benchmark::State& state) {
    LoadEachIteration(state, [](std::uint8_t* frame) {
        const bool loaded = FFX_Init(frame) == 1;
        FFX_Shutdown();
        return loaded;
    });
}

void BM_InitFloor(benchmark::State& state) {
    LoadEachIteration(state, [](std::uint8_t* frame) {
        std::FILE* file = std::fopen("image.raw", "rb");
        if (file == nullptr) {
            return false;
        }
        const std::size_t bytes = std::size_t{PIXELS} * 3;
        const bool read = std::fread(frame, 1, bytes, file) == bytes;
        std::fclose(file);
        return read;
    });
}

void BM_Update(benchmark::State& state) {
    std::vector<std::uint8_t> frame(FRAME_BYTES);
    if (!LoadPicture(frame.data())) {
        state.SkipWithError("cannot load a picture");
        return;
    }
    for (auto _ : state) {
        FFX_Update(frame.data(), 0.0f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(FRAME_BYTES));
    FFX_Shutdown();
}

// The floor of a frame's update: one copy of the whole frame from the picture.
void BM_UpdateFloor(benchmark::State& state) {
    std::vector<std::uint8_t> from(FRAME_BYTES, 1);
    std::vector<std::uint8_t> to(FRAME_BYTES);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), FRAME_BYTES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(FRAME_BYTES));
}

// A roll works in place, so its floor copies between the two halves of a buffer of as many
// bytes: the cache then does not flatter the work.
void CopyWithin(std::uint8_t* buffer, std::size_t n) {
    const std::size_t half = n / 2;
    std::memcpy(buffer + half, buffer, half);
    std::memcpy(buffer, buffer + half, n - half);
}

void BM_ScrollRect(benchmark::State& state) {
    const int offset = int(state.range(0));
    std::vector<std::uint32_t> frame(PIXELS, 1);
    for (auto _ : state) {
        FFX_ScrollRect(frame.data(), FFX_BAND_LEFT, FFX_BAND_TOP, FFX_BAND_RIGHT, FFX_BAND_BOTTOM,
                       offset);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(RollBytes(offset)));
}

void BM_ScrollRectFloor(benchmark::State& state) {
    const std::size_t n = RollBytes(int(state.range(0)));
    std::vector<std::uint8_t> buffer(n, 1);
    for (auto _ : state) {
        CopyWithin(buffer.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(n));
}

BENCHMARK(BM_Init);
BENCHMARK(BM_InitFloor);
BENCHMARK(BM_Update);
BENCHMARK(BM_UpdateFloor);
BENCHMARK(BM_ScrollRect)->Arg(1)->Arg(123)->Arg(246);
BENCHMARK(BM_ScrollRectFloor)->Arg(1)->Arg(123)->Arg(246);

}  // namespace

int main(int argc, char** argv) {
    return BENCH_RunWithFloors(argc, argv, "goal for BM_Update: 1.10x at most");
}
