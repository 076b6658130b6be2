// The book the Wayland present keeps of its buffers: which are free, and which rows of each
// still show an older frame than the last one committed. Plain data: no Wayland here.
#pragma once

#include "platform/desktop/changed_areas.h"

// Two buffers, and a third only while the compositor holds on to one of them.
constexpr int WLBOOK_MAX_BUFFERS = 3;

struct WLBOOK_Book {
    int count = 0;
    bool busy[WLBOOK_MAX_BUFFERS] = {};
    // Rows of each buffer that differ from the last committed frame: what must be written
    // into it, beside the frame's own changes, before it is committed.
    AREAS_Span stale[WLBOOK_MAX_BUFFERS] = {};
};

// A free buffer to draw the next frame into, the one with the fewest stale rows (ties: the
// lowest index); -1 when the compositor holds them all.
int WLBOOK_Pick(const WLBOOK_Book& book);

// Books one more buffer, free, whose rows in all are stale (it holds nothing yet); returns
// its index, or -1 when the book holds WLBOOK_MAX_BUFFERS already.
int WLBOOK_Add(WLBOOK_Book* book, AREAS_Span all);

// Buffer index was committed with the rows in damage changed from the frame before: it now
// holds the current frame and the compositor holds it; every other buffer is now behind by
// those rows too.
void WLBOOK_Committed(WLBOOK_Book* book, int index, AREAS_Span damage);

// A frame was committed from a buffer outside the book (the flip chain's own memory) with the
// rows in damage changed: every buffer of the book is now behind by them.
void WLBOOK_Passed(WLBOOK_Book* book, AREAS_Span damage);

// The compositor let go of buffer index.
void WLBOOK_Released(WLBOOK_Book* book, int index);
