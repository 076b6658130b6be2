// The present's row copy on the scripted backend, beside a plain block copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/common/ratio.h"
#include "display/display.h"
#include "platform/fake/fake.h"
#include "platform/window.h"
#include "shell/shell.h"

namespace {

// Times DDRAW_Present at three pitches against one memcpy of the same 1,228,800 bytes. Each
// present run sets the pitch, creates a window and starts the display before its loop, so that
// set-up stays out of the measured time. The shared runner then pairs the two benchmarks by name
// and argument to print their ratios.
constexpr std::size_t FRAME_BYTES = 640 * 480 * 4;

LRESULT BenchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void BM_Present(benchmark::State& state) {
    FAKE_Reset();
    FAKE_SetPitch(static_cast<LONG>(state.range(0)));
    WNDCLASSA wc{};
    wc.lpfnWndProc = BenchProc;
    wc.lpszClassName = "bench";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "bench", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                nullptr);
    std::vector<std::uint8_t> frame(FRAME_BYTES, 0x5A);
    Framebuffer = frame.data();
    if (DDRAW_Init(640, 480, 32, hwnd) != 1) {
        state.SkipWithError("display did not start");
        return;
    }
    for (auto _ : state) {
        DDRAW_Present();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FRAME_BYTES));
    // The global must not outlive the local vector it points into.
    Framebuffer = nullptr;
    FAKE_Reset();
}
// A row is 640 * 4 = 2560 bytes, so these pitches leave 0, 64 and 1536 bytes after each row.
BENCHMARK(BM_Present)->Arg(2560)->Arg(2624)->Arg(4096);

// The floor ignores the pitch: the same bytes in one block.
void BM_PresentFloor(benchmark::State& state) {
    std::vector<std::uint8_t> src(FRAME_BYTES, 0x5A);
    std::vector<std::uint8_t> dst(FRAME_BYTES);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), FRAME_BYTES);
        // Makes the compiler treat dst as read; otherwise it could drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FRAME_BYTES));
}
// The arguments must match BM_Present's: "BM_Present/2624" looks up "BM_PresentFloor/2624", and a
// run without its floor gets no ratio line.
BENCHMARK(BM_PresentFloor)->Arg(2560)->Arg(2624)->Arg(4096);

}  // namespace

int main(int argc, char** argv) {
    return BENCH_RunWithFloors(argc, argv, "goal: 1.2x at most");
}
