// The device and the flip chain: set-up order, locks, flips, loss and faults.
#include "tests/platform/fixture.h"

namespace {

using SurfacesTest = PlatformTest;

// Pins down what the device and its two-buffer flip chain accept, refuse and keep. Most tests
// build the chain with MakeChain, draw through Lock or Fill, flip the primary, and then compare
// the fake's frames, counts and lock balance. Pitch and memory source are set before the chain is
// made, and a changed pitch is picked up by Restore. A lock still held blocks flips and restores,
// so the tests release theirs before going on.
TEST_F(SurfacesTest, DeviceRefusesSetupOutOfOrderOrWithBadArguments) {
    HWND hwnd = MakeWindow();
    IDirectDraw7* dd = nullptr;
    GUID other = IID_IDirectDraw7;
    // Flipping one bit is enough to make it a different interface id, which must be refused.
    other.Data1 ^= 1;
    EXPECT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), other, nullptr),
              DDERR_INVALIDPARAMS);
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr),
              DD_OK);
    // The display mode needs the exclusive level first, so the same kind of call succeeds only
    // further down.
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DDERR_INVALIDPARAMS);
    // Full screen without the exclusive flag is refused even with a good window.
    EXPECT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX),
              DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DDERR_UNSUPPORTEDMODE);

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface7* surface = nullptr;
    // The 16-bit request above was refused and so set no mode.
    EXPECT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DDERR_GENERIC);  // no mode yet
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
    // The mode is set by now, so the wrong structure size is the only reason left for a refusal.
    desc.dwSize = 100;
    EXPECT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPARAMS);
    desc.dwSize = sizeof desc;
    ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);

    DDSCAPS2 caps{};
    IDirectDrawSurface7* attached = nullptr;
    // Empty caps match no attached surface; the back buffer has to be asked for by its flag.
    EXPECT_EQ(surface->GetAttachedSurface(&caps, &attached), DDERR_NOTFOUND);
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    ASSERT_EQ(surface->GetAttachedSurface(&caps, &attached), DD_OK);
    EXPECT_NE(attached, surface);
    EXPECT_EQ(attached->Flip(nullptr, 0), DDERR_INVALIDPARAMS);  // only the primary flips
}

TEST_F(SurfacesTest, LockHandsOutFilledMemoryAtTheBackendsPitch) {
    // A visible row takes 64 * 4 = 256 bytes, so 44 bytes of padding follow each one. The fill
    // check covers all 300 * 8 = 2400 bytes, padding included.
    FAKE_SetPitch(300);
    MakeChain(64, 8);
    DDSURFACEDESC2 desc = Lock(back);
    EXPECT_EQ(desc.lPitch, 300);
    EXPECT_EQ(desc.dwWidth, 64u);
    EXPECT_EQ(desc.dwHeight, 8u);
    EXPECT_EQ(Bytes(desc.lpSurface, 300 * 8), std::vector<BYTE>(300 * 8, FAKE_FILL_BYTE));
    // The fixture's Lock leaves the surface locked, so the balance stays at 1 until the Unlock
    // below.
    EXPECT_EQ(FAKE_LockBalance(), 1);
    EXPECT_EQ(back->Unlock(nullptr), DD_OK);
    EXPECT_EQ(FAKE_LockBalance(), 0);
}

TEST_F(SurfacesTest, LockAndUnlockRefuseAtOnce) {
    MakeChain(16, 4);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc - 1;
    EXPECT_EQ(back->Lock(nullptr, &desc, 0, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(back->Lock(nullptr, nullptr, 0, nullptr), DDERR_INVALIDPARAMS);
    // The rectangle lies well inside the surface: locking a part is refused as such, and only
    // whole-surface locks are served.
    RECT rect{0, 0, 1, 1};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(back->Lock(&rect, &desc, 0, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(back->Unlock(nullptr), DDERR_INVALIDPARAMS);
    // Refused calls must leave the balance alone, or later leak checks would be off.
    EXPECT_EQ(FAKE_LockBalance(), 0);

    // With the back buffer locked, a second lock, a device context and even a flip asked of the
    // primary are all busy, and no frame is recorded.
    Lock(back);
    EXPECT_EQ(back->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    HDC hdc = nullptr;
    EXPECT_EQ(back->GetDC(&hdc), DDERR_SURFACEBUSY);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(FAKE_FrameCount(), 0u);
    EXPECT_EQ(back->Unlock(nullptr), DD_OK);

    ASSERT_EQ(back->GetDC(&hdc), DD_OK);
    EXPECT_EQ(back->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    // A device context counts as a lock on its surface, so it shuts out Lock and appears in the
    // same balance.
    EXPECT_EQ(FAKE_LockBalance(), 1);
    EXPECT_EQ(primary->ReleaseDC(hdc), DDERR_INVALIDPARAMS);  // not the primary's
    EXPECT_EQ(back->ReleaseDC(hdc), DD_OK);
    // The handle died with the first release, so it cannot be given back twice.
    EXPECT_EQ(back->ReleaseDC(hdc), DDERR_INVALIDPARAMS);
    EXPECT_EQ(FAKE_LockBalance(), 0);
}

TEST_F(SurfacesTest, FlipShowsWhatWasDrawnAndTheBackBufferIsAlwaysDrawnNext) {
    FAKE_SetPitch(16 * 4 + 12);  // the shown frame must not carry the padding
    MakeChain(16, 4);
    // Kept only as an address to compare with after the flips; nothing is read through it once the
    // lock is gone.
    void* first = Lock(back).lpSurface;
    back->Unlock(nullptr);

    Fill(back, 0x00112233);
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(FAKE_Frame(0), std::vector<std::uint32_t>(16 * 4, 0x00112233));
    DDSURFACEDESC2 desc = Lock(back);
    EXPECT_NE(desc.lpSurface, first);  // the former primary, never drawn
    EXPECT_EQ(Bytes(desc.lpSurface, 4), std::vector<BYTE>(4, FAKE_FILL_BYTE));
    back->Unlock(nullptr);

    Fill(back, 0x00445566);
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(FAKE_Frame(1), std::vector<std::uint32_t>(16 * 4, 0x00445566));
    desc = Lock(back);
    // Two flips bring the first block round again, still holding the first frame's 0x00112233.
    // This shows that Flip trades memory and copies nothing: a caller finds the frame before last
    // in the back buffer, not the latest.
    EXPECT_EQ(desc.lpSurface, first);
    std::uint32_t word = 0;
    std::memcpy(&word, desc.lpSurface, 4);
    EXPECT_EQ(word, 0x00112233u);
    back->Unlock(nullptr);
    EXPECT_EQ(FAKE_FrameCount(), 2u);
}

TEST_F(SurfacesTest, StillDrawingShowsAndSwapsNothing) {
    MakeChain(8, 2);
    // Fails calls 1 and 2; the third goes through.
    FAKE_FailCall("Flip", DDERR_WASSTILLDRAWING, 1, 2);
    void* before = Lock(back).lpSurface;
    back->Unlock(nullptr);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(FAKE_FrameCount(), 0u);
    EXPECT_EQ(Lock(back).lpSurface, before);
    back->Unlock(nullptr);
    EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK);
    // Refused flips count as calls but not as frames, hence 3 against 1.
    EXPECT_EQ(FAKE_CallCount("Flip"), 3u);
    EXPECT_EQ(FAKE_FrameCount(), 1u);
}

TEST_F(SurfacesTest, LostSurfacesRefuseUntilRestored) {
    MakeChain(8, 2);
    // Taken before the loss on purpose, to show that a lock outlives it and must still be
    // released.
    Lock(back);
    PLAT_LoseSurfaces();
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    HDC hdc = nullptr;
    EXPECT_EQ(primary->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(back->GetDC(&hdc), DDERR_SURFACELOST);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(primary->Restore(), DDERR_SURFACEBUSY);  // the lock taken before still stands
    // Unlock works on a lost surface; without it Restore would go on answering busy.
    EXPECT_EQ(back->Unlock(nullptr), DD_OK);
    ASSERT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(FAKE_LockBalance(), 0);
}

TEST_F(SurfacesTest, RestoreKeepsTheFrameOnScreenInBothBuffersAtTheNewPitch) {
    constexpr DWORD W = 8, H = 3;
    const std::vector<std::uint32_t> shown(W * H, 0x00A1A2A3);
    // The chain starts with a pitch of 40, and the loop restores it at 32, 40 and 72. That covers
    // rows that get narrower, stay the same and get wider, each with both sources of memory.
    for (bool supplied : {false, true})
        for (LONG pitch : {LONG{W * 4}, LONG{W * 4 + 8}, LONG{W * 4 + 40}}) {
            SCOPED_TRACE(testing::Message() << "pitch after the loss " << pitch
                                            << (supplied ? ", memory the backend's" : ""));
            // Each round starts from a clean backend, so frame numbers begin at 0 again and no
            // earlier chain or setting carries over.
            FAKE_Reset();
            FAKE_SupplyChainMemory(supplied);
            FAKE_SetPitch(W * 4 + 8);
            MakeChain(W, H);
            Fill(back, 0x00A1A2A3);
            ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
            Fill(back, 0x00B1B2B3);  // drawn, never shown: an older frame than the one on screen
            PLAT_LoseSurfaces();
            // Set between the loss and Restore, because Restore is where the chain takes up the
            // new pitch.
            FAKE_SetPitch(pitch);
            ASSERT_EQ(primary->Restore(), DD_OK);

            for (IDirectDrawSurface7* s : {primary, back}) {
                DDSURFACEDESC2 desc = Lock(s);
                EXPECT_EQ(desc.lPitch, pitch);
                for (DWORD y = 0; y < H; ++y) {
                    const BYTE* row = static_cast<BYTE*>(desc.lpSurface) + y * pitch;
                    EXPECT_EQ(Bytes(row, W * 4), Bytes(shown.data(), W * 4)) << "row " << y;
                    // The padding must be fresh fill, not pixels left by a copy at the old pitch.
                    // At a pitch of 32 both sides are empty.
                    EXPECT_EQ(Bytes(row + W * 4, pitch - W * 4),
                              std::vector<BYTE>(pitch - W * 4, FAKE_FILL_BYTE))
                        << "padding of row " << y;
                }
                s->Unlock(nullptr);
            }
            // Nothing drawn since: the flip repeats the frame on screen.
            ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
            // The repeated flip counts as a frame of its own, number 1.
            ASSERT_EQ(FAKE_FrameCount(), 2u);
            EXPECT_EQ(FAKE_Frame(1), shown);
        }
}

// A backend that supplies the chain's memory (a display that reads it itself) gets its own
// blocks back from Lock, traded by each Flip, and fresh ones after a loss.
TEST_F(SurfacesTest, SuppliedMemoryIsTheChainsAndFlipTradesIt) {
    FAKE_SupplyChainMemory(true);
    FAKE_SetPitch(40);
    MakeChain(8, 2);
    const BYTE* first[2] = {FAKE_ChainMemory(0), FAKE_ChainMemory(1)};
    ASSERT_NE(first[0], nullptr);
    ASSERT_NE(first[1], nullptr);
    // Unlocks before returning so that the next Flip is not refused as busy. The result serves as
    // an address to compare.
    auto where = [](IDirectDrawSurface7* s) {
        DDSURFACEDESC2 desc = Lock(s);
        s->Unlock(nullptr);
        return static_cast<const BYTE*>(desc.lpSurface);
    };
    EXPECT_EQ(where(primary), first[0]);
    EXPECT_EQ(where(back), first[1]);
    EXPECT_EQ(Bytes(first[1], 40 * 2), std::vector<BYTE>(40 * 2, FAKE_FILL_BYTE));
    for (int flip = 1; flip <= 3; ++flip) {
        Fill(back, 0x00D0D0D0 + flip);
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
        // After flip 1 the primary holds first[1], after flip 2 first[0] again and after flip 3
        // first[1]; the back buffer has the other block each time.
        EXPECT_EQ(where(primary), first[flip % 2]) << "flip " << flip;
        EXPECT_EQ(where(back), first[(flip + 1) % 2]) << "flip " << flip;
        EXPECT_EQ(FAKE_Frame(flip - 1), std::vector<std::uint32_t>(8 * 2, 0x00D0D0D0 + flip));
    }
    PLAT_LoseSurfaces();
    ASSERT_EQ(primary->Restore(), DD_OK);
    // The blocks are asked for anew instead of compared with first, since the loss replaced them.
    // The order starts over too: the primary has block 0 although three flips had left it with
    // block 1.
    EXPECT_EQ(where(primary), FAKE_ChainMemory(0));
    EXPECT_EQ(where(back), FAKE_ChainMemory(1));
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    // Restore carried the last shown frame, drawn on flip 3, into the new memory, so flipping
    // without drawing shows 0x00D0D0D3 again.
    EXPECT_EQ(FAKE_Frame(3), std::vector<std::uint32_t>(8 * 2, 0x00D0D0D3));
}

TEST_F(SurfacesTest, RestoreBeforeAnyFrameWasShownHoldsBackTheNextFlip) {
    MakeChain(4, 2);
    PLAT_LoseSurfaces();
    ASSERT_EQ(primary->Restore(), DD_OK);
    // With no earlier frame to put back, the buffers hold nothing fit to show. The flip still
    // reports success, so a caller must not take DD_OK as proof that a frame appeared.
    EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(FAKE_FrameCount(), 0u) << "an undrawn buffer would have been shown";

    Fill(back, 0x00C1C2C3);
    // Drawing into the back buffer ends the hold, and this becomes frame 0.
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    ASSERT_EQ(FAKE_FrameCount(), 1u);
    EXPECT_EQ(FAKE_Frame(0), std::vector<std::uint32_t>(4 * 2, 0x00C1C2C3));
}

TEST_F(SurfacesTest, FaultsHitTheirCallsAndEveryCallIsCounted) {
    MakeChain(8, 2);
    // The third argument is the first call hit and the fourth how many, 0 meaning for ever. Calls
    // 2 and 3 fail, 4 and 5 succeed, and every call from 6 on reports a loss.
    FAKE_FailCall("Lock", DDERR_GENERIC, 2, 2);
    FAKE_FailCall("Lock", DDERR_SURFACELOST, 6, 0);
    const HRESULT expected[] = {DD_OK, DDERR_GENERIC,     DDERR_GENERIC,    DD_OK,
                                DD_OK, DDERR_SURFACELOST, DDERR_SURFACELOST};
    for (HRESULT want : expected) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(back->Lock(nullptr, &desc, 0, nullptr), want);
        if (want == DD_OK) {
            back->Unlock(nullptr);
        }
    }
    EXPECT_EQ(FAKE_CallCount("Lock"), 7u);
    // One Unlock for each of the successful calls 1, 4 and 5. Failed locks take nothing, so the
    // balance ends at 0.
    EXPECT_EQ(FAKE_CallCount("Unlock"), 3u);
    EXPECT_EQ(FAKE_CallCount("DirectDrawCreateEx"), 1u);
    EXPECT_EQ(FAKE_LockBalance(), 0);

    // The current count plus one aims at the very next call, however many windows were made
    // before. The window still comes back null although the scripted result is DD_OK: for a call
    // that returns no HRESULT, the fault alone decides.
    FAKE_FailCall("CreateWindowExA", DD_OK, FAKE_CallCount("CreateWindowExA") + 1);
    EXPECT_EQ(
        CreateWindowExA(0, "test", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(SurfacesTest, ResetRetiresTheOldChain) {
    MakeChain(8, 2);
    Lock(back);
    // MakeChain will overwrite back, so the old surface is kept to show that it can still be
    // called after the reset and answers as lost.
    IDirectDrawSurface7* old = back;
    FAKE_Reset();
    // The lock was never released; the reset itself clears it from the balance.
    EXPECT_EQ(FAKE_LockBalance(), 0);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(old->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACELOST);
    MakeChain(8, 2);
    // No pitch has been set since the reset, so this is the fake's default. It is far more than
    // the 8 * 4 = 32 bytes a row needs, so code that takes width for pitch shows up.
    EXPECT_EQ(Lock(back).lPitch, 2560);
    back->Unlock(nullptr);
}

}  // namespace
