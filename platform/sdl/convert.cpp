/*
 * Widens a picture pixel by pixel, walking both buffers by their own pitch so that padding at a
 * row's end is skipped.
 */
#include "platform/sdl/convert.h"

#include "platform/screen/pixel_layout.h"

namespace platform {

void ConvertRgb565ToRgb888(const std::uint16_t* source, std::ptrdiff_t sourcePitch, std::uint8_t* destination,
                           std::ptrdiff_t destinationPitch, int width, int height)
{
    // Once per screenshot, so the plain loop does.
    const auto* sourceRow = reinterpret_cast<const unsigned char*>(source);
    std::uint8_t* destinationRow = destination;
    for (int y = 0; y < height; ++y) {
        // The row pointer counts bytes, as the pitch does, and is viewed as 16-bit pixels only
        // here.
        const auto* pixels = reinterpret_cast<const std::uint16_t*>(sourceRow);
        for (int x = 0; x < width; ++x) {
            const Rgb8 colour = WidenPixel(pixels[x], Rgb565);
            // Pixel 2, for example, fills bytes 6 to 8.
            destinationRow[3 * x] = colour.red;
            destinationRow[3 * x + 1] = colour.green;
            destinationRow[3 * x + 2] = colour.blue;
        }
        sourceRow += sourcePitch;
        destinationRow += destinationPitch;
    }
}

} // namespace platform
