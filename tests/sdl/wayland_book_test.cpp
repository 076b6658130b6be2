// The Wayland present's book of buffers: which buffer is drawn next and which rows it must
// catch up on, so that a frame that writes only its changed rows still shows whole.
#include <gtest/gtest.h>

#include "platform/wayland/wayland_book.h"

namespace {

bool Same(AREAS_Span a, AREAS_Span b) {
    const bool empty_a = a.top >= a.bottom;
    const bool empty_b = b.top >= b.bottom;
    return empty_a || empty_b ? empty_a == empty_b : a.top == b.top && a.bottom == b.bottom;
}

// Two buffers taking turns: each catches up on exactly the rows the other's frames changed.
TEST(ShmRows, TakingTurnsEachBufferIsBehindByTheOthersDamage) {
    WLBOOK_Book book;
    const AREAS_Span all{0, 480};
    ASSERT_EQ(WLBOOK_Add(&book, all), 0);
    ASSERT_EQ(WLBOOK_Add(&book, all), 1);

    ASSERT_EQ(WLBOOK_Pick(book), 0);
    EXPECT_TRUE(Same(book.stale[0], all));  // new: everything to draw
    WLBOOK_Committed(&book, 0, all);
    EXPECT_EQ(WLBOOK_Pick(book), 1);
    EXPECT_TRUE(Same(book.stale[1], all));
    WLBOOK_Committed(&book, 1, {168, 415});
    WLBOOK_Released(&book, 0);  // the compositor lets go of the one shown before

    ASSERT_EQ(WLBOOK_Pick(book), 0);
    EXPECT_TRUE(Same(book.stale[0], {168, 415}));
    WLBOOK_Committed(&book, 0, {200, 300});
    WLBOOK_Released(&book, 1);
    ASSERT_EQ(WLBOOK_Pick(book), 1);
    EXPECT_TRUE(Same(book.stale[1], {200, 300}));
}

// A buffer skipped for several frames is behind by all of them; the freshest free one wins.
TEST(ShmRows, AThirdBufferAndTheLeastStaleFreeOneFirst) {
    WLBOOK_Book book;
    const AREAS_Span all{0, 100};
    for (int i = 0; i < WLBOOK_MAX_BUFFERS; ++i) {
        ASSERT_EQ(WLBOOK_Add(&book, all), i);
    }
    EXPECT_EQ(WLBOOK_Add(&book, all), -1);

    WLBOOK_Committed(&book, 0, all);
    WLBOOK_Committed(&book, 1, {10, 20});
    WLBOOK_Committed(&book, 2, {50, 60});
    EXPECT_EQ(WLBOOK_Pick(book), -1);  // the compositor holds all three
    WLBOOK_Released(&book, 0);
    WLBOOK_Released(&book, 1);
    EXPECT_TRUE(Same(book.stale[0], {10, 60}));
    EXPECT_TRUE(Same(book.stale[1], {50, 60}));
    EXPECT_EQ(WLBOOK_Pick(book), 1);
}

// Frames shown from the flip chain's own memory leave every buffer of the book behind by their
// rows, busy or not, so that the first copy after them still shows the frame whole.
TEST(ShmRows, FramesShownFromElsewhereLeaveEveryBufferBehind) {
    WLBOOK_Book book;
    const AREAS_Span all{0, 480};
    ASSERT_EQ(WLBOOK_Add(&book, all), 0);
    ASSERT_EQ(WLBOOK_Add(&book, all), 1);
    WLBOOK_Committed(&book, 0, all);
    WLBOOK_Committed(&book, 1, {});  // the same frame again: neither is behind
    WLBOOK_Released(&book, 0);

    WLBOOK_Passed(&book, {168, 415});
    WLBOOK_Passed(&book, {100, 120});
    EXPECT_TRUE(Same(book.stale[0], {100, 415}));
    EXPECT_TRUE(Same(book.stale[1], {100, 415}));
    EXPECT_EQ(WLBOOK_Pick(book), 0);  // the compositor still holds buffer 1
}

}  // namespace
