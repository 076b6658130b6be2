// The Wayland present's book of buffers: free ones, and the rows each must catch up on.
#include "platform/sdl/sdl_shmrows.h"

#include <algorithm>

namespace {

// Spans are half-open: {5, 5} has no rows, and an inverted {7, 3} counts as empty too.
bool Empty(SHMROWS_Span span) {
    return span.top >= span.bottom;
}

int Rows(SHMROWS_Span span) {
    return Empty(span) ? 0 : span.bottom - span.top;
}

}  // namespace

SHMROWS_Span SHMROWS_Union(SHMROWS_Span a, SHMROWS_Span b) {
    if (Empty(a)) {
        return Empty(b) ? SHMROWS_Span{} : b;
    }
    if (Empty(b)) {
        return a;
    }
    // A gap between the two is swallowed: {2, 4} and {10, 12} give {2, 12}.
    return {std::min(a.top, b.top), std::max(a.bottom, b.bottom)};
}

// Among free buffers the one with the fewest stale rows wins, the lowest index on a tie; -1 when
// none is free.
int SHMROWS_Pick(const SHMROWS_Book& book) {
    int best = -1;
    for (int i = 0; i < book.count; ++i) {
        if (!book.busy[i] && (best < 0 || Rows(book.stale[i]) < Rows(book.stale[best]))) {
            best = i;
        }
    }
    return best;
}

int SHMROWS_Add(SHMROWS_Book* book, SHMROWS_Span all) {
    if (book->count >= SHMROWS_MAX_BUFFERS) {
        return -1;
    }
    const int index = book->count++;
    book->busy[index] = false;
    book->stale[index] = all;
    return index;
}

void SHMROWS_Committed(SHMROWS_Book* book, int index, SHMROWS_Span damage) {
    for (int i = 0; i < book->count; ++i) {
        // Busy buffers collect the damage too, on top of what they already missed.
        book->stale[i] = i == index ? SHMROWS_Span{} : SHMROWS_Union(book->stale[i], damage);
    }
    book->busy[index] = true;
}

void SHMROWS_Released(SHMROWS_Book* book, int index) {
    // The stale span stays: it holds the damage committed meanwhile.
    book->busy[index] = false;
}
