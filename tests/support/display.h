// The pixels of a surface read back through a lock, and the display taken as the program does.
#pragma once

#include "platform/screen/pixel_view.h"
#include "platform/memory/memory_screen.h"
#include "tests/support/take_display.h"

#include <ddraw.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace test_support {

// The pixels a lock record describes, at its pitch.
inline platform::PixelView<std::uint16_t> LockedPixels(const DDSURFACEDESC& lock)
{
    return {
        static_cast<std::uint16_t*>(lock.lpSurface),
        lock.lPitch,
        static_cast<int>(lock.dwWidth),
        static_cast<int>(lock.dwHeight),
        {lock.ddpfPixelFormat.dwRBitMask, lock.ddpfPixelFormat.dwGBitMask, lock.ddpfPixelFormat.dwBBitMask}};
}

// A surface's pixels, rows packed, as a lock showed them.
struct SurfacePixels : platform::ScreenFrame {
    // A pixel outside (also of a surface that could not be read) fails the test and reads as 0.
    std::uint16_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            ADD_FAILURE() << "(" << x << ", " << y << ") is outside the " << width << "x" << height
                          << " surface";
            return 0;
        }
        return ScreenFrame::At(x, y);
    }
};

// Empty, and a test failure, when the surface cannot be locked.
inline SurfacePixels ReadSurface(IDirectDrawSurface* surface)
{
    SurfacePixels read;
    DDSURFACEDESC lock = {};
    lock.dwSize = sizeof(DDSURFACEDESC);
    if (const HRESULT result = surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr); result != DD_OK) {
        ADD_FAILURE() << "the surface could not be locked: 0x" << std::hex
                      << static_cast<std::uint32_t>(result);
        return read;
    }
    static_cast<platform::ScreenFrame&>(read) = platform::ScreenFrame::CopyOf(LockedPixels(lock));
    surface->Unlock(nullptr);
    return read;
}

} // namespace test_support
