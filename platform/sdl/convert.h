// The 5-6-5 layout's conversions, in one place so that the window and a screenshot widen each
// colour alike. The program draws 16-bit 5-6-5 pictures, and SDL scales 32-bit ones far faster
// than 16-bit ones, so each picture shown is widened here first, at memory speed; a screenshot
// widens the picture shown into the bytes a PNG file holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Widens 5-6-5 pixels to opaque 0xAARRGGBB. Each field's top bits are repeated into its new
// low bits, so 0 stays 0 and a full field becomes 255. Pitches are in bytes, as locks give them.
void ConvertRgb565ToArgb8888(const std::uint16_t* source, std::ptrdiff_t sourcePitch,
                             std::uint32_t* destination, std::ptrdiff_t destinationPitch, int width,
                             int height);

// Widens 5-6-5 pixels to three bytes each, red, green, blue, by the same rule, so a screenshot
// holds exactly the colours the window shows.
void ConvertRgb565ToRgb888(const std::uint16_t* source, std::ptrdiff_t sourcePitch, std::uint8_t* destination,
                           std::ptrdiff_t destinationPitch, int width, int height);

} // namespace platform
