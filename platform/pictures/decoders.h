// One decoder per picture kind a library reads, for ReadPicture; each is handed a file whose
// signature is its kind's, and gives an upright 0x00RRGGBB picture or the reason there is none.
#pragma once

#include "platform/pictures/picture_reader.h"

namespace platform {

PictureReading ReadPng(std::span<const std::uint8_t> file);
PictureReading ReadJpeg(std::span<const std::uint8_t> file, int targetWidth, int targetHeight);
PictureReading ReadWebp(std::span<const std::uint8_t> file);
PictureReading ReadGif(std::span<const std::uint8_t> file);

// A picture-sized block of pixels for a decoder to fill, once the size is known to be within the
// pixel limit; the reason in `problem` when it is not.
std::optional<Picture> AllocatePicture(std::int64_t width, std::int64_t height, std::string& problem);

// Pixels that carry alpha (0xAARRGGBB) put over black, as a picture with no alpha is shown.
void ComposeOverBlack(Picture& picture);

PictureReading Failed(std::string problem);

} // namespace platform
