// The scripted backend: events at their points, starvation and runaway ends, clocks, records.
#include "platform/clocks.h"
#include "tests/platform/fixture.h"

namespace {

using FakeTest = PlatformTest;

// Checks the scripted backend itself, so that other tests can rely on its timing. A test first
// scripts events, faults or clock values with FAKE_ calls, then makes ordinary platform calls and
// compares their results with the fake's counts and records. Scripted points are tied to flips and
// waits, so pumping messages and flipping is what moves a script on.
TEST_F(FakeTest, ScriptedEventsArriveAtTheirPointAimedAtTheMainWindow) {
    FAKE_SendAt(FAKE_Now(), WM_KEYDOWN, 1, 0);
    FAKE_PostAt(FAKE_AfterFlip(2), WM_KEYDOWN, 2, 0);
    FAKE_PostAt(FAKE_Now(), WM_KEYDOWN, 3, 0);
    // The fault runs from call 1 without end, as the last 0 means for ever. The scripted posts
    // still arrive and are not counted, so the count below is 1.
    FAKE_FailCall("PostMessageA", DD_OK, 1, 0);  // the program's posts only
    FAKE_KeepFrames(0);
    HWND hwnd = MakeWindow();
    MakeChain(4, 1);

    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(received, (std::vector<Received>{{WM_KEYDOWN, 1}}));  // sent during the pump
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PostMessageA(hwnd, WM_KEYDOWN, 4, 0));
    EXPECT_EQ(FAKE_CallCount("PostMessageA"), 1u);

    primary->Flip(nullptr, 0);
    // Only one flip has happened, and the event waits for the second.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    primary->Flip(nullptr, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(FAKE_Frame(1), std::vector<std::uint32_t>{});  // none kept
    EXPECT_EQ(FAKE_WaitCount(), 0u);
}

TEST_F(FakeTest, BlockingUsesOneWaitEventPerBlockThenStarves) {
    MakeWindow(SwallowingProc);
    // Each blocking call uses up one of these: WaitMessage takes the activation, the first
    // GetMessageA the key. The second GetMessageA finds the script empty and gets the quit
    // message, which makes three waits.
    FAKE_ActivateAt(FAKE_OnWait(), true);
    FAKE_PostAt(FAKE_OnWait(), WM_KEYDOWN, 5, 0);

    // A sent activation alone wakes WaitMessage, so the caller can see it took effect.
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(received.front(), (Received{WM_ACTIVATEAPP, 1}));
    EXPECT_FALSE(FAKE_ScreenSaverAllowed());
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(FAKE_STARVED_EXIT));
    EXPECT_EQ(FAKE_WaitCount(), 3u);
}

TEST_F(FakeTest, FlipLimitEndsARunawayRunEvenOnAFaultForEver) {
    FAKE_SetFlipLimit(3);
    MakeChain(4, 1);
    FAKE_FailCall("Flip", DDERR_WASSTILLDRAWING, 1, 0);
    // Even a retry loop on a fault for ever gets out once the limit is reached.
    while (primary->Flip(nullptr, 0) != DD_OK) {
    }
    // The third call reaches the limit and returns DD_OK despite the fault, which is what lets the
    // loop end.
    EXPECT_EQ(FAKE_CallCount("Flip"), 3u);
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(FAKE_RUNAWAY_EXIT));
}

TEST_F(FakeTest, LatestFramesAreKeptAndLossIsScripted) {
    FAKE_KeepFrames(2);
    FAKE_LoseSurfacesAt(FAKE_AfterFlip(3));
    MakeChain(4, 1);
    for (std::uint32_t i = 0; i < 3; ++i) {
        Fill(back, i);
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    }
    // Frame numbers do not shift when old frames are dropped: of frames 0 to 2 the last two
    // remain, and 0 reads as empty.
    EXPECT_TRUE(FAKE_Frame(0).empty());
    EXPECT_EQ(FAKE_Frame(1), std::vector<std::uint32_t>(4, 1u));
    EXPECT_EQ(FAKE_Frame(2), std::vector<std::uint32_t>(4, 2u));
    MSG msg{};
    // The loss puts no message in the queue; it shows in the result of the next flip.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACELOST);
}

TEST_F(FakeTest, ClocksStepOnEveryReadAndWrap) {
    // Starting at 0xFFFFFFFF with a step of 2, the 32-bit count reads 0xFFFFFFFF, then 1, then 3.
    // The other clock has step 0 and stays at 1000.
    FAKE_SetTickCount(0xFFFFFFFF, 2);
    FAKE_SetTimeGetTime(1000, 0);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    EXPECT_EQ(GetTickCount(), 1u);
    EXPECT_EQ(timeGetTime(), 1000u);
    EXPECT_EQ(timeGetTime(), 1000u);
    EXPECT_EQ(GetTickCount(), 3u);
    EXPECT_EQ(FAKE_CallCount("GetTickCount"), 3u);
}

TEST_F(FakeTest, MessageBoxesAreRecordedUnlessFailed) {
    HWND hwnd = MakeWindow();
    EXPECT_EQ(MessageBoxA(hwnd, "Video mode not found\n", "Error", MB_OK), IDOK);
    // Hits the second call only. That box returns 0 and leaves no record, so FAKE_Boxes()[1] is
    // the third call's.
    FAKE_FailCall("MessageBoxA", DDERR_GENERIC, 2);
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_ICONWARNING), 0);
    EXPECT_EQ(MessageBoxA(nullptr, "DDRAW_Init", "ERROR", MB_OK | MB_ICONWARNING), IDOK);
    ASSERT_EQ(FAKE_Boxes().size(), 2u);
    EXPECT_EQ(FAKE_Boxes()[0].owner, hwnd);
    EXPECT_EQ(FAKE_Boxes()[0].text, "Video mode not found\n");
    EXPECT_EQ(FAKE_Boxes()[0].caption, "Error");
    EXPECT_EQ(FAKE_Boxes()[1].type, MB_OK | MB_ICONWARNING);
}

}  // namespace
