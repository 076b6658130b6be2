// The rows of a frame that changed since the one shown, taken into its copy run by run.
#include "platform/desktop/changed_rows.h"

#include <cstring>

namespace {

constexpr std::size_t BYTES_PER_PIXEL = 4;

}  // namespace

void ROWS_TakeChanged(const ROWS_Frame& frame, std::uint32_t* copy, std::ptrdiff_t copy_pitch,
                      bool all, ROWS_Run run, void* context) {
    const int width = frame.width;
    const std::size_t row_bytes = std::size_t(width) * BYTES_PER_PIXEL;
    int run_start = -1;
    int run_x0 = width;
    int run_x1 = 0;
    for (int y = 0; y <= frame.height; ++y) {
        bool changed = false;
        if (y < frame.height) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(
                frame.pixels + std::ptrdiff_t{y} * frame.pitch);
            auto* kept = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(copy) +
                                                          std::ptrdiff_t{y} * copy_pitch);
            if (all) {
                std::memcpy(kept, in, row_bytes);
                changed = true;
                run_x0 = 0;
                run_x1 = width;
            } else if (std::memcmp(kept, in, row_bytes) != 0) {
                // The row differs somewhere: its first and last differing words bound the copy.
                int x0 = 0;
                int x1 = width;
                while (kept[x0] == in[x0]) {
                    ++x0;
                }
                while (kept[x1 - 1] == in[x1 - 1]) {
                    --x1;
                }
                std::memcpy(kept + x0, in + x0, std::size_t(x1 - x0) * BYTES_PER_PIXEL);
                changed = true;
                run_x0 = x0 < run_x0 ? x0 : run_x0;
                run_x1 = x1 > run_x1 ? x1 : run_x1;
            }
        }
        if (changed && run_start < 0) {
            run_start = y;
        } else if (!changed && run_start >= 0) {
            run(context, run_x0, run_x1, run_start, y);
            run_start = -1;
            run_x0 = width;
            run_x1 = 0;
        }
    }
}
