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

// ResamplePicture for the program's pictures, which are scaled to the same size again and again
// from the same pixels: at the start, and at every restore after a loss. The last few results on
// small pictures are kept, for as long as the process runs, with the pixels they came from, and a
// call on equal pixels, rectangle and sizes copies the kept result, which is the filter's to the
// bit; so what is kept never shows, and runs of the program one after another in one process
// (tests, the fuzzer) need not forget it. What is kept stays within a few megabytes.
void ResamplePictureRemembering(const std::uint32_t* source, int sourceWidth, int sourceHeight,
                                std::ptrdiff_t sourceStride, PixelRect sourceRect, std::uint32_t* destination,
                                int destinationWidth, int destinationHeight,
                                std::ptrdiff_t destinationStride);

} // namespace platform
