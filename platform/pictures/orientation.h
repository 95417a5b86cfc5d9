// A camera's EXIF orientation: which way up the stored pixels are to be shown. Phones store a
// photo as the sensor saw it and say in EXIF how to turn it; a viewer that ignores it shows
// portraits on their side.
#pragma once

#include "platform/bmp/bmp_reader.h"

#include <cstdint>
#include <span>

namespace platform {

// The orientation (1 to 8, TIFF's numbering; 1 is as stored) that an APP1 segment's EXIF data
// gives, reading only what lies inside it; 1 for anything else: no EXIF, no orientation tag,
// a value out of range.
int ExifOrientation(std::span<const std::uint8_t> app1);

// Whether the orientation turns the picture a quarter, so that its width and height swap.
constexpr bool SwapsAxes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The stored picture turned and mirrored to stand as the orientation says it is to be shown.
Picture Oriented(Picture stored, int orientation);

} // namespace platform
