// Shared by the platform tests: a reset backend, a recording window and a display-style chain.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/fake/fake.h"
#include "platform/surfaces.h"
#include "platform/window.h"
#include "tests/common/flip_chain.h"

struct Received {
    UINT msg;
    WPARAM wParam;
    bool operator==(const Received&) const = default;
};
inline std::vector<Received> received;

// Records every message, then hands it to the default handling.
inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    received.push_back({msg, wParam});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Records every message and swallows system commands, as the program's procedure does.
inline LRESULT SwallowingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    received.push_back({msg, wParam});
    return msg == WM_SYSCOMMAND ? 0 : DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline std::vector<BYTE> Bytes(const void* p, std::size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    return {b, b + n};
}

class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FAKE_Reset();
        received.clear();
    }

    HWND MakeWindow(WNDPROC proc = RecordingProc) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "test";
        EXPECT_NE(RegisterClassA(&wc), 0);
        HWND hwnd = CreateWindowExA(0, "test", "test", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                    nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }

    // The chain at width x height for the main window (made if there is none yet), with the
    // fake's current pitch; fills primary and back.
    void MakeChain(DWORD width, DWORD height) {
        HWND hwnd = PLAT_MainWindow() != nullptr ? PLAT_MainWindow() : MakeWindow();
        IDirectDraw7* dd = nullptr;
        ASSERT_EQ(TEST_MakeFlipChain(hwnd, width, height, &dd, &primary, &back), DD_OK);
    }

    // Locks the surface and returns the description; the lock stays.
    static DDSURFACEDESC2 Lock(IDirectDrawSurface7* s) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(s->Lock(nullptr, &desc, 0, nullptr), DD_OK);
        return desc;
    }

    // Writes word into every pixel of the surface's visible rows.
    static void Fill(IDirectDrawSurface7* s, std::uint32_t word) {
        DDSURFACEDESC2 desc = Lock(s);
        for (DWORD y = 0; y < desc.dwHeight; ++y) {
            auto* row = static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch;
            for (DWORD x = 0; x < desc.dwWidth; ++x) {
                std::memcpy(row + x * 4, &word, 4);
            }
        }
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    }

    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
};
