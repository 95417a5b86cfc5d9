// Device contexts on pixel memory that GDI does not own, such as a DirectDraw surface's,
// and the counts that let tests prove no GDI object leaks.
#pragma once

#include "platform/core/screen.h"

#include <windows.h>

#include <cstddef>

namespace platform {

struct PixelTarget {
    void* bits = nullptr;
    std::ptrdiff_t pitch = 0;  // bytes from one row to the next, top row first
    int width = 0;
    int height = 0;
    ScreenFormat format;       // the 16-bit layout of the pixels
};

// A device context that draws into the target until DeleteSurfaceDC; NULL on failure.
HDC CreateSurfaceDC(const PixelTarget& target);
BOOL DeleteSurfaceDC(HDC dc);

std::size_t LiveDeviceContexts();
std::size_t LiveBitmaps();

} // namespace platform
