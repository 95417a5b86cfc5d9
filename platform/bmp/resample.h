// The scaling filter used when a picture is loaded at another size and by StretchBlt:
// area-averaging where it shrinks, bilinear where it enlarges, each axis on its own.
// Deterministic: integer arithmetic only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Scales the source rectangle of a 0x00RRGGBB picture (rows `sourceStride` pixels apart) into
// a destination of destinationWidth x destinationHeight 0x00RRGGBB pixels, rows
// `destinationStride` pixels apart. Source pixels outside the picture count as black, so the
// rectangle may reach beyond it. Nothing is written when a size is not positive.
void ResamplePicture(const std::uint32_t* source, int sourceWidth, int sourceHeight,
                     std::ptrdiff_t sourceStride, PixelRect sourceRect, std::uint32_t* destination,
                     int destinationWidth, int destinationHeight, std::ptrdiff_t destinationStride);

} // namespace platform
