// Whole frames through WinMain's loop on the scripted backend, beside the block copies one
// frame must make at the least.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/ratio.h"
#include "effect/effect.h"
#include "platform/fake/fake.h"
#include "platform/window.h"
#include "shell/shell.h"

namespace {

constexpr std::size_t kFrameBytes = 640 * 480 * 4;
constexpr std::size_t kBandRowBytes = (FFX_BAND_RIGHT - FFX_BAND_LEFT) * 4;
constexpr int kBandRows = FFX_BAND_BOTTOM - FFX_BAND_TOP;
constexpr int kFramesPerRun = 247;  // one whole cycle of the roll

// Restore, roll (every band row once, plus on average half the band saved), present.
constexpr std::size_t kFloorBytes =
    kFrameBytes + kBandRowBytes * kBandRows + kBandRowBytes * (kBandRows - 1) / 2 + kFrameBytes;

void WritePicture() {
    std::FILE* file = std::fopen("image.raw", "wb");
    for (std::size_t i = 0; file != nullptr && i < 640 * 480 * 3; ++i) {
        std::fputc(static_cast<int>(i * 31 % 251), file);
    }
    if (file != nullptr) {
        std::fclose(file);
    }
}

double RunSeconds(unsigned frames) {
    FAKE_Reset();
    FAKE_KeepFrames(0);
    FAKE_SetFlipLimit(frames);
    FAKE_ActivateAt(FAKE_Now(), true);
    static char command_line[] = "";
    auto start = std::chrono::steady_clock::now();
    WinMain(nullptr, nullptr, command_line, SW_SHOWDEFAULT);
    auto stop = std::chrono::steady_clock::now();
    std::free(Framebuffer);
    Framebuffer = nullptr;
    return std::chrono::duration<double>(stop - start).count();
}

// Time per frame: a long run less a one-frame run, so start-up is left out.
void BM_WholeFrame(benchmark::State& state) {
    for (auto _ : state) {
        double frames = RunSeconds(kFramesPerRun + 1) - RunSeconds(1);
        state.SetIterationTime(frames / kFramesPerRun);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_WholeFrameFloor(benchmark::State& state) {
    std::vector<std::uint8_t> src(kFloorBytes, 0x5A);
    std::vector<std::uint8_t> dst(kFloorBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kFloorBytes);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeFrameFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    auto dir =
        std::filesystem::temp_directory_path() / ("shell-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    WritePicture();
    int result = BENCH_RunWithFloors(argc, argv, "goal: 1.3x at most");
    std::filesystem::remove_all(dir);
    return result;
}
