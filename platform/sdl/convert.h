// The 5-6-5 layout's conversion for a screenshot: the picture shown widened into the bytes a PNG
// file holds, by the layout's own rule (WidenPixel), the one the window's pixels are made by, so
// that a screenshot holds exactly the colours the window shows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Widens 5-6-5 pixels to three bytes each, red, green, blue. Each field's top bits are repeated
// into its new low bits, so 0 stays 0 and a full field becomes 255. Pitches are in bytes, as
// locks give them.
void ConvertRgb565ToRgb888(const std::uint16_t* source, std::ptrdiff_t sourcePitch, std::uint8_t* destination,
                           std::ptrdiff_t destinationPitch, int width, int height);

} // namespace platform
