// Device contexts on pixel memory that GDI does not own, such as a DirectDraw surface's,
// and the counts that let tests prove no GDI object leaks.
#pragma once

#include "platform/screen/pixel_view.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// A device context that draws into the pixels until DeleteSurfaceDC; NULL on failure.
HDC CreateSurfaceDC(const PixelView<std::uint16_t>& target);
BOOL DeleteSurfaceDC(HDC dc);

std::size_t LiveDeviceContexts();
std::size_t LiveBitmaps();

} // namespace platform
