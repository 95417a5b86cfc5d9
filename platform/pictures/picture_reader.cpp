/*
 * Picks a decoder by the file's leading bytes and gives the decoders their common steps: a checked
 * allocation, blending onto black and a failed result. The PNG and WebP decoders call
 * AllocatePicture before writing pixels and ComposeOverBlack once after the last, since blending
 * clears the alpha it works from.
 */
#include "platform/pictures/picture_reader.h"

#include "platform/pictures/decoders.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

[[maybe_unused]] bool StartsWith(std::span<const std::uint8_t> file, std::size_t at,
                                 std::string_view signature)
{
    // The size test comes first, so a file too short gives false before an iterator is formed past
    // its end. The cast lets bytes such as 0x89 match where char is signed.
    return file.size() >= at + signature.size() &&
           std::equal(signature.begin(), signature.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

} // namespace

// Takes 64-bit sizes so that a decoder's unsigned 32-bit width arrives unchanged; both checks
// precede the narrowing to int and the resize.
std::optional<Picture> AllocatePicture(std::int64_t width, std::int64_t height, std::string& problem)
{
    if (width <= 0 || height <= 0) {
        problem = "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return std::nullopt;
    }
    if (std::optional<std::string> beyond = BeyondPixelLimit(width, height)) {
        problem = "larger than the pixel limit: " + *beyond;
        return std::nullopt;
    }
    Picture picture{static_cast<int>(width), static_cast<int>(height), {}};
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return picture;
}

void ComposeOverBlack(Picture& picture)
{
    for (std::uint32_t& pixel : picture.pixels) {
        const std::uint32_t alpha = pixel >> 24;
        std::uint32_t composed = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            // Channel 200 at alpha 128 gives 25600, and the next line makes that 100.
            const std::uint32_t channel = (pixel >> shift & 0xFF) * alpha;
            // channel / 255, rounded, for 0 <= channel <= 255 * 255.
            composed |= ((channel + 128 + ((channel + 128) >> 8)) >> 8) << shift;
        }
        pixel = composed;
    }
}

PictureReading Failed(std::string problem)
{
    return {std::nullopt, std::move(problem)};
}

PictureReading ReadPicture(std::span<const std::uint8_t> file, [[maybe_unused]] int targetWidth,
                           [[maybe_unused]] int targetHeight)
{
#ifndef LUMIBLEND_BMP_ONLY
    if (StartsWith(file, 0, "\x89PNG\r\n\x1A\n")) {
        return ReadPng(file);
    }
    if (StartsWith(file, 0, "\xFF\xD8\xFF")) {
        return ReadJpeg(file, targetWidth, targetHeight);
    }
    // Bytes 4 to 7 hold the RIFF size, which varies, so they go unchecked.
    if (StartsWith(file, 0, "RIFF") && StartsWith(file, 8, "WEBP")) {
        return ReadWebp(file);
    }
    if (StartsWith(file, 0, "GIF87a") || StartsWith(file, 0, "GIF89a")) {
        return ReadGif(file);
    }
    if (!StartsWith(file, 0, "BM")) {
        return Failed(file.empty() ? "not a picture: the file is empty"
                                   : "not a BMP, PNG, JPEG, WebP or GIF file");
    }
#endif
    // With LUMIBLEND_BMP_ONLY defined every file comes here, and ReadBmp alone decides what is
    // refused.
    BmpReading reading = ReadBmp(file);
    if (!reading.picture) {
        return Failed(Describe(reading.rejection));
    }
    return {std::move(reading.picture), {}};
}

} // namespace platform
