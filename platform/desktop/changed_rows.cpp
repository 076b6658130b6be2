// The rows of a frame that changed since the one shown, taken into its copy run by run.
#include "platform/desktop/changed_rows.h"

#include <cstring>

namespace {

constexpr std::size_t BYTES_PER_PIXEL = 4;

std::size_t Bytes(int words) {
    return std::size_t(words) * BYTES_PER_PIXEL;
}

// Inside a run a row reads only its edges outside the run's columns and the start of its
// middle, too little for the hardware to see a stream; and the shown frame is cold by the next
// present (the pacer's sleep lies between). Asked for this many rows ahead, those reads come
// in together instead of one wait for memory after another.
constexpr int AHEAD = 16;
constexpr std::size_t LINE_BYTES = 64;

// Asks the cache for the parts of row y of shown that a row inside a run with columns
// [x0, x1) reads.
void AskEdges(const std::uint32_t* shown, std::ptrdiff_t pitch, int y, int x0, int x1, int width) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(shown) + std::ptrdiff_t{y} * pitch;
    for (std::size_t at = 0; at < Bytes(x0); at += LINE_BYTES) {
        __builtin_prefetch(row + at);
    }
    __builtin_prefetch(row + Bytes(x0));
    for (std::size_t at = Bytes(x1); at < Bytes(width); at += LINE_BYTES) {
        __builtin_prefetch(row + at);
    }
    __builtin_prefetch(row + Bytes(width) - 1);
}

// Compares frame with shown row by row; where into is not null (it is then shown itself) the
// changed part of each row is copied into it.
void Walk(const ROWS_Frame& frame, const std::uint32_t* shown, std::uint32_t* into,
          std::ptrdiff_t shown_pitch, bool all, ROWS_Run run, void* context) {
    const int width = frame.width;
    const std::size_t row_bytes = std::size_t(width) * BYTES_PER_PIXEL;
    int run_start = -1;
    int run_x0 = width;
    int run_x1 = 0;
    for (int y = 0; y <= frame.height; ++y) {
        bool changed = false;
        if (!all && run_start >= 0 && y + AHEAD < frame.height) {
            AskEdges(shown, shown_pitch, y + AHEAD, run_x0, run_x1, width);
        }
        if (y < frame.height) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(
                frame.pixels + std::ptrdiff_t{y} * frame.pitch);
            const std::ptrdiff_t at = std::ptrdiff_t{y} * shown_pitch;
            const auto* kept = reinterpret_cast<const std::uint32_t*>(
                reinterpret_cast<const std::uint8_t*>(shown) + at);
            auto* taken =
                into != nullptr
                    ? reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(into) + at)
                    : nullptr;
            if (all) {
                if (taken != nullptr) {
                    std::memcpy(taken, in, row_bytes);
                }
                changed = true;
                run_x0 = 0;
                run_x1 = width;
            } else if (run_start >= 0) {
                // Within a run only the columns outside its bounds so far can widen them:
                // memcmp tells whether any of those differ before a search word by word.
                const bool left = run_x0 > 0 && std::memcmp(kept, in, Bytes(run_x0)) != 0;
                const bool right = run_x1 < width && std::memcmp(kept + run_x1, in + run_x1,
                                                                 Bytes(width - run_x1)) != 0;
                changed = left || right ||
                          std::memcmp(kept + run_x0, in + run_x0, Bytes(run_x1 - run_x0)) != 0;
                if (left) {
                    run_x0 = 0;
                    while (kept[run_x0] == in[run_x0]) {
                        ++run_x0;
                    }
                }
                if (right) {
                    run_x1 = width;
                    while (kept[run_x1 - 1] == in[run_x1 - 1]) {
                        --run_x1;
                    }
                }
                if (changed && taken != nullptr) {
                    std::memcpy(taken + run_x0, in + run_x0, Bytes(run_x1 - run_x0));
                }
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
                if (taken != nullptr) {
                    std::memcpy(taken + x0, in + x0, Bytes(x1 - x0));
                }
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

}  // namespace

void ROWS_TakeChanged(const ROWS_Frame& frame, std::uint32_t* copy, std::ptrdiff_t copy_pitch,
                      bool all, ROWS_Run run, void* context) {
    // The copy is both what is compared and what is written: each row is compared before it is
    // overwritten, and a run is reported only after all its rows are taken.
    Walk(frame, copy, copy, copy_pitch, all, run, context);
}

void ROWS_ChangedSpan(const ROWS_Frame& frame, const std::uint32_t* shown,
                      std::ptrdiff_t shown_pitch, int* top, int* bottom) {
    const std::size_t row_bytes = std::size_t(frame.width) * BYTES_PER_PIXEL;
    const auto differs = [&](int y) {
        return std::memcmp(
                   frame.pixels + std::ptrdiff_t{y} * frame.pitch,
                   reinterpret_cast<const std::uint8_t*>(shown) + std::ptrdiff_t{y} * shown_pitch,
                   row_bytes) != 0;
    };
    int first = 0;
    while (first < frame.height && !differs(first)) {
        ++first;
    }
    if (first == frame.height) {
        *top = *bottom = 0;
        return;
    }
    int last = frame.height;
    // Stops at row first at the latest, which is known to differ, so the span holds at least one
    // row. If only rows 3 and 7 of 10 differ, the result is [3, 8).
    while (!differs(last - 1)) {
        --last;
    }
    *top = first;
    *bottom = last;
}

void ROWS_FindChanged(const ROWS_Frame& frame, const std::uint32_t* shown,
                      std::ptrdiff_t shown_pitch, bool all, ROWS_Run run, void* context) {
    // The null destination turns off every copy in the walk, so shown is only compared.
    Walk(frame, shown, nullptr, shown_pitch, all, run, context);
}
