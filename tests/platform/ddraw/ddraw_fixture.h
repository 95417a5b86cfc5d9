// The DirectDraw conformance tests' fixture: a window on a 640x480 in-memory screen, the
// references a test holds, and the records and pictures the tests of the object and of its
// surfaces share.
#pragma once

#include "platform/ddraw/display_events.h"
#include "platform/gdi/gdi_targets.h"
#include "platform/user/window_manager.h"
#include "tests/platform/user/window_fixture.h"
#include "tests/support/display.h"
#include "tests/support/live_objects.h"

#include <ddraw.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ddraw_test {

using test_support::ExclusiveFlags;
constexpr DWORD FlipChainCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
constexpr std::uintptr_t SentinelValue = 0xdeadbeef;

template <typename T>
T* Sentinel()
{
    return reinterpret_cast<T*>(SentinelValue);
}

inline DDSURFACEDESC FlipChainDesc()
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = FlipChainCaps;
    return desc;
}

inline DDSURFACEDESC OffScreenDesc(DWORD width, DWORD height)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    return desc;
}

// A lock record whose pointer shows whether a call wrote it.
inline DDSURFACEDESC UnwrittenDesc()
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.lpSurface = Sentinel<void>();
    return desc;
}

inline DDBLTFX FillWith(DWORD colour)
{
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwFillColor = colour;
    return fx;
}

inline std::uint16_t Pattern(int x, int y)
{
    return static_cast<std::uint16_t>(x * 7 + y * 131 + 1);
}

inline std::uint16_t Black(int, int)
{
    return 0;
}

inline std::uint16_t* RowOf(const DDSURFACEDESC& lock, int y)
{
    return test_support::LockedPixels(lock).Row(y);
}

using Picture = std::function<std::uint16_t(int, int)>;

// Writes a picture into a surface through a lock, at the lock's pitch.
inline void Paint(IDirectDrawSurface* surface, const Picture& picture)
{
    DDSURFACEDESC lock = UnwrittenDesc();
    ASSERT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < static_cast<int>(lock.dwHeight); ++y)
        for (int x = 0; x < static_cast<int>(lock.dwWidth); ++x)
            RowOf(lock, y)[x] = picture(x, y);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
}

// Compares a surface with a picture through a lock, naming the first pixel that differs.
inline ::testing::AssertionResult Shows(IDirectDrawSurface* surface, const Picture& picture)
{
    DDSURFACEDESC lock = UnwrittenDesc();
    if (const HRESULT result = surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr); result != DD_OK)
        return ::testing::AssertionFailure() << "Lock gave 0x" << std::hex << result;
    ::testing::AssertionResult verdict = ::testing::AssertionSuccess();
    for (int y = 0; y < static_cast<int>(lock.dwHeight) && verdict; ++y)
        for (int x = 0; x < static_cast<int>(lock.dwWidth) && verdict; ++x)
            if (RowOf(lock, y)[x] != picture(x, y))
                verdict = ::testing::AssertionFailure()
                          << "first difference at (" << x << ", " << y << "): 0x" << std::hex
                          << RowOf(lock, y)[x] << " instead of 0x" << picture(x, y);
    surface->Unlock(nullptr);
    return verdict;
}

inline void* LockedAddress(IDirectDrawSurface* surface)
{
    DDSURFACEDESC lock = UnwrittenDesc();
    if (surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr) != DD_OK)
        return nullptr;
    surface->Unlock(nullptr);
    return lock.lpSurface;
}

template <typename T>
ULONG Drop(T*& object)
{
    const ULONG left = object != nullptr ? object->Release() : 0;
    object = nullptr;
    return left;
}

// A window on a 640x480 in-memory screen, and the references a test holds, given up at the
// end in the order the program gives them up; then nothing may be left alive.
class DirectDrawTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = MakeWindow();
        ASSERT_TRUE(platform::ProgramIsActive());
    }
    void TearDown() override
    {
        ReleaseEverything();
        EXPECT_TRUE(test_support::NothingAlive());
        WindowTest::TearDown();
    }

    void ReleaseEverything()
    {
        for (IDirectDrawSurface*& surface : offScreen)
            Drop(surface);
        Drop(back);
        Drop(primary);
        Drop(ddraw);
    }

    void TakeDisplay() { ASSERT_EQ(test_support::TakeDisplay(window, ddraw), DD_OK); }

    // The display as the program sets it up: exclusive 640x480x16 and a flip chain.
    void SetUpDisplay()
    {
        TakeDisplay();
        DDSURFACEDESC desc = FlipChainDesc();
        ASSERT_EQ(ddraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    }

    IDirectDrawSurface* MakeOffScreen(DWORD width, DWORD height)
    {
        DDSURFACEDESC desc = OffScreenDesc(width, height);
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(ddraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        offScreen.push_back(surface);
        return surface;
    }

    // Screen events are taken while the program looks for messages.
    void TakeScreenEvents()
    {
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    }

    HWND window = nullptr;
    IDirectDraw* ddraw = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    std::vector<IDirectDrawSurface*> offScreen;
};

using DirectDrawCreateTest = DirectDrawTest;
using SetCooperativeLevelTest = DirectDrawTest;
using SetDisplayModeTest = DirectDrawTest;
using CreateSurfaceTest = DirectDrawTest;
using GetAttachedSurfaceTest = DirectDrawTest;
using SurfaceRecordTest = DirectDrawTest;
using BltTest = DirectDrawTest;
using BltFastTest = DirectDrawTest;
using LockTest = DirectDrawTest;
using GetDCTest = DirectDrawTest;
using FlipTest = DirectDrawTest;
using PendingFlipTest = DirectDrawTest;
using SurfaceLossTest = DirectDrawTest;
using DirectDrawReleaseTest = DirectDrawTest;
using OperationRecordTest = DirectDrawTest;

} // namespace ddraw_test
