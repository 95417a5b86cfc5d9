// The one pixel conversion on the way to the window: the program draws 16-bit 5-6-5 pictures,
// and SDL scales 32-bit ones far faster than 16-bit ones, so each picture is widened here first.
// It runs at memory speed, on every picture shown.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Widens 5-6-5 pixels to opaque 0xAARRGGBB. Each field's top bits are repeated into its new
// low bits, so 0 stays 0 and a full field becomes 255. Pitches are in bytes, as locks give them.
void ConvertRgb565ToArgb8888(const std::uint16_t* source, std::ptrdiff_t sourcePitch,
                             std::uint32_t* destination, std::ptrdiff_t destinationPitch,
                             int width, int height);

} // namespace platform
