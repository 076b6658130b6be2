// The Wayland present's book of buffers: free ones, and the rows each must catch up on.
#include "platform/wayland/wayland_book.h"

namespace {

// An empty span counts as 0 rows whatever its bounds hold.
int Rows(AREAS_Span span) {
    return AREAS_Empty(span) ? 0 : span.bottom - span.top;
}

}  // namespace

int WLBOOK_Pick(const WLBOOK_Book& book) {
    int best = -1;
    for (int i = 0; i < book.count; ++i) {
        // With 40, 0 and 12 stale rows and buffer 1 busy, best goes from 0 to 2.
        if (!book.busy[i] && (best < 0 || Rows(book.stale[i]) < Rows(book.stale[best]))) {
            best = i;
        }
    }
    return best;
}

int WLBOOK_Add(WLBOOK_Book* book, AREAS_Span all) {
    if (book->count >= WLBOOK_MAX_BUFFERS) {
        return -1;
    }
    const int index = book->count++;
    book->busy[index] = false;
    book->stale[index] = all;
    return index;
}

void WLBOOK_Committed(WLBOOK_Book* book, int index, AREAS_Span damage) {
    for (int i = 0; i < book->count; ++i) {
        // Damage piles up over the frames a buffer sits out. The committed one starts over, so its
        // stale rows must be written before this call or they are forgotten.
        book->stale[i] = i == index ? AREAS_Span{} : AREAS_Union(book->stale[i], damage);
    }
    book->busy[index] = true;
}

void WLBOOK_Passed(WLBOOK_Book* book, AREAS_Span damage) {
    for (int i = 0; i < book->count; ++i) {
        book->stale[i] = AREAS_Union(book->stale[i], damage);
    }
}

void WLBOOK_Released(WLBOOK_Book* book, int index) {
    // The stale rows gathered while it was busy stay booked.
    book->busy[index] = false;
}
