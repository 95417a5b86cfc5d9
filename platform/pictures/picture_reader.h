// Reads a picture file of any of the kinds people have (BMP, PNG, JPEG, WebP, GIF), told apart by
// its content, not its name, into the same 32-bit picture the BMP reader gives: so every kind
// then takes the same road to the screen. BMP is read by the stand-in's own reader; each other
// kind by its reference library, opened only when such a file is read. Every decoder keeps the
// BMP reader's pixel limit before it allocates anything picture-sized.
#pragma once

#include "platform/bmp/bmp_reader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

struct PictureReading {
    std::optional<Picture> picture;
    std::string problem; // without a picture: why, in a few words ("truncated JPEG data")
};

// The picture in the file, upright (a JPEG's EXIF orientation applied). `targetWidth` and
// `targetHeight` are the size it is to be shown at, 0 when it is wanted at its own: a JPEG far
// larger is then decoded at a fraction of its size (by its DCT scaling, at least as large as the
// target in each direction), which the caller's scaling takes the rest of the way.
PictureReading ReadPicture(std::span<const std::uint8_t> file, int targetWidth = 0, int targetHeight = 0);

} // namespace platform
