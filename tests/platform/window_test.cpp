// Windows and the message queue: order, WM_QUIT, default handling, cursor and screen saver.
#include "tests/platform/fixture.h"

namespace {

using WindowTest = PlatformTest;

// A posted message waits for the loop, while a sent one runs the procedure inside the call. The
// wParam values 1, 2 and 3 tell the keys apart, so received ends up as 3, 1, 2 although 3 was
// issued last.
TEST_F(WindowTest, PostedMessagesQueueInOrderWhileSentOnesRunAtOnce) {
    HWND hwnd = MakeWindow();
    EXPECT_TRUE(PostMessageA(hwnd, WM_KEYDOWN, 1, 0));
    EXPECT_TRUE(PostMessageA(hwnd, WM_KEYDOWN, 2, 0));
    SendMessageA(hwnd, WM_KEYDOWN, 3, 0);
    EXPECT_EQ(received, (std::vector<Received>{{WM_KEYDOWN, 3}}));

    MSG msg{};
    // PM_NOREMOVE leaves the message queued, so the loop below still starts with wParam 1.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    for (WPARAM expected : {1u, 2u}) {
        ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
        EXPECT_EQ(msg.hwnd, hwnd);
        EXPECT_EQ(msg.wParam, expected);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(received, (std::vector<Received>{{WM_KEYDOWN, 3}, {WM_KEYDOWN, 1}, {WM_KEYDOWN, 2}}));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, QuitComesOnceAfterEverythingElseAndGoesNowhere) {
    HWND hwnd = MakeWindow();
    // Posted before both keys, yet it must come out after them: the quit is held back while posted
    // messages remain. The 7 comes back in wParam.
    PostQuitMessage(7);
    PostMessageA(hwnd, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);

    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.wParam, VK_SPACE);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(DispatchMessageA(&msg), 0);  // no window: nobody receives it

    // Looking without removing must not use up the quit. GetMessageA still finds it and returns 0,
    // the value that ends a message loop, and the last peek finds nothing.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    // The space key was fetched but not dispatched, and the other two messages had no window.
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, CloseThroughDefaultHandlingDestroysTheWindow) {
    HWND hwnd = MakeWindow();
    EXPECT_EQ(PLAT_MainWindow(), hwnd);
    // Nothing happens until the dispatch. The procedure then records WM_CLOSE, and destroying the
    // window sends WM_DESTROY within that same dispatch, so one fetched message leaves two
    // records.
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    DispatchMessageA(&msg);
    EXPECT_EQ(received, (std::vector<Received>{{WM_CLOSE, 0}, {WM_DESTROY, 0}}));

    // The handle is dead from now on, and every call on it fails quietly.
    EXPECT_EQ(PLAT_MainWindow(), nullptr);
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(PostMessageA(hwnd, WM_KEYDOWN, 0, 0));
    EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, 0, 0), 0);
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    // Still the two records of the close: the sent key reached no procedure.
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(WindowTest, ClassesAreFoundByName) {
    // lpfnWndProc is still null here, so a name alone does not register a class.
    WNDCLASSA wc{};
    wc.lpszClassName = "noproc";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);
    HWND hwnd = MakeWindow();
    // With a procedure set, only the duplicate name is left as a reason to refuse.
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "test";
    EXPECT_EQ(RegisterClassA(&wc), 0);  // taken
    EXPECT_EQ(
        CreateWindowExA(0, "other", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(PLAT_MainWindow(), hwnd);
}

TEST_F(WindowTest, WindowCallsAndMetrics) {
    FAKE_SetScreenSize(800, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_EQ(GetSystemMetrics(2), 0);
    HWND hwnd = MakeWindow();
    // The result is whether the window was visible before, not success: false for the new window,
    // then true because this call showed it.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWDEFAULT));
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_TRUE(UpdateWindow(hwnd));
    // SetFocus returns the previous holder of the focus: none at first, then the window itself.
    EXPECT_EQ(SetFocus(hwnd), nullptr);
    EXPECT_EQ(SetFocus(hwnd), hwnd);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, PLAT_IntResource(1)), nullptr);
}

TEST_F(WindowTest, BadArgumentsFailWithoutHarm) {
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 1, 0, PM_REMOVE));
    // -1 keeps an error apart from 0, which means WM_QUIT.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
    // Not null, but no window either: a null check alone would let this handle through.
    auto* bogus = reinterpret_cast<HWND>(&msg);
    EXPECT_FALSE(PostMessageA(bogus, WM_CLOSE, 0, 0));
    EXPECT_EQ(SendMessageA(bogus, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(DefWindowProcA(bogus, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(nullptr));
}

TEST_F(WindowTest, NullCursorHidesAndTheClassCursorShowsAgain) {
    HWND hwnd = MakeWindow();
    EXPECT_TRUE(FAKE_CursorVisible());
    // SetCursor returns the cursor it replaces, so this also proves that the arrow was set before.
    EXPECT_EQ(SetCursor(nullptr), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_FALSE(FAKE_CursorVisible());
    EXPECT_FALSE(PLAT_CursorVisible());
    DefWindowProcA(hwnd, WM_SETCURSOR, 0, 0);
    EXPECT_TRUE(FAKE_CursorVisible());
    EXPECT_TRUE(PLAT_CursorVisible());
}

TEST_F(WindowTest, ActivationSendsScreenSaverRequestsThatDefaultsAllow) {
    const std::vector<Received> expected{
        {WM_ACTIVATEAPP, 1}, {WM_SYSCOMMAND, SC_SCREENSAVE}, {WM_SYSCOMMAND, SC_MONITORPOWER}};
    HWND hwnd = MakeWindow(RecordingProc);
    // Activation sends its messages instead of posting them, so received is complete without a
    // message loop.
    PLAT_Activate(hwnd, true);
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(FAKE_ScreenSaverAllowed());
    EXPECT_TRUE(FAKE_MonitorPowerAllowed());

    FAKE_Reset();
    // The comparison below covers the whole list, so the first window's records must go.
    received.clear();
    hwnd = MakeWindow(SwallowingProc);
    PLAT_Activate(hwnd, true);
    EXPECT_EQ(received, expected);
    EXPECT_FALSE(FAKE_ScreenSaverAllowed());
    EXPECT_FALSE(PLAT_MonitorPowerAllowed());
    // Only the exact commands allow anything.
    DefWindowProcA(hwnd, WM_SYSCOMMAND, SC_SCREENSAVE + 1, 0);
    EXPECT_FALSE(PLAT_ScreenSaverAllowed());

    // Deactivating allows both again without asking, although this procedure still swallows
    // requests: WM_ACTIVATEAPP with 0 is the last message it gets.
    PLAT_Activate(hwnd, false);
    EXPECT_EQ(received.back(), (Received{WM_ACTIVATEAPP, 0}));
    EXPECT_TRUE(FAKE_ScreenSaverAllowed());
    EXPECT_TRUE(FAKE_MonitorPowerAllowed());
}

}  // namespace
