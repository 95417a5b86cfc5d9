// The web screen's pictures widened for the canvas: the mode's 5-6-5 pixels as the canvas's RGBA
// bytes, read as little-endian words, each field widened by repeating its top bits as
// WidenPixel widens it (platform/screen/pixel_layout.h), so that the page shows exactly what the
// other screens show. Plain arithmetic on a whole row, which the compiler turns into SIMD128
// where the build allows it: no table to look each pixel up in.
#pragma once

#include <cstdint>

namespace platform {

inline void WidenRgb565Row(const std::uint16_t* row, std::uint32_t* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = row[x];
        const std::uint32_t red = pixel >> 11, green = (pixel >> 5) & 0x3Fu, blue = pixel & 0x1Fu;
        out[x] = 0xFF000000u | (blue << 3 | blue >> 2) << 16 | (green << 2 | green >> 4) << 8 |
                 (red << 3 | red >> 2);
    }
}

} // namespace platform
