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

constexpr std::size_t FRAME_BYTES = 640 * 480 * 4;
constexpr std::size_t BAND_ROW_BYTES = (FFX_BAND_RIGHT - FFX_BAND_LEFT) * 4;
constexpr int BAND_ROWS = FFX_BAND_BOTTOM - FFX_BAND_TOP;
constexpr int FRAMES_PER_RUN = 247;  // one whole cycle of the roll

// The roll's copies: every band row once, plus on average half the band saved and put back.
constexpr std::size_t ROLL_BYTES =
    BAND_ROW_BYTES * BAND_ROWS + BAND_ROW_BYTES * (BAND_ROWS - 1) / 2;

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

// One iteration is a whole cycle of the roll: a long run less a one-frame run, so that start-up
// is left out.
void BM_WholeFrames(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(RunSeconds(FRAMES_PER_RUN + 1) - RunSeconds(1));
    }
    state.counters["fps"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * FRAMES_PER_RUN, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same copies as a frame in as much memory: picture to frame, the band's rows within the
// frame, frame to one of two alternating surfaces.
void BM_WholeFramesFloor(benchmark::State& state) {
    std::vector<std::uint8_t> picture(FRAME_BYTES, 0x5A);
    std::vector<std::uint8_t> frame(FRAME_BYTES);
    std::vector<std::uint8_t> surfaces[2] = {std::vector<std::uint8_t>(FRAME_BYTES),
                                             std::vector<std::uint8_t>(FRAME_BYTES)};
    constexpr std::size_t ROLL_HALF = ROLL_BYTES / 2;
    for (auto _ : state) {
        for (int i = 0; i < FRAMES_PER_RUN; ++i) {
            std::memcpy(frame.data(), picture.data(), FRAME_BYTES);
            std::memcpy(frame.data() + ROLL_HALF, frame.data(), ROLL_HALF);
            std::memcpy(frame.data(), frame.data() + ROLL_HALF, ROLL_BYTES - ROLL_HALF);
            std::memcpy(surfaces[i % 2].data(), frame.data(), FRAME_BYTES);
            benchmark::ClobberMemory();
        }
    }
    state.counters["fps"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * FRAMES_PER_RUN, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeFramesFloor)->Unit(benchmark::kMillisecond);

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
