// Reads Windows BMP files into 32-bit pictures. Every size and offset is checked against the
// file before it is trusted; bad input of any kind gives no picture, quickly, and nothing is
// allocated beyond MaxPicturePixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// The largest picture the reader will produce: 64 megapixels, which takes any real picture.
inline constexpr std::uint64_t MaxPicturePixels = std::uint64_t{1} << 26;

// Rows top first; each pixel 0x00RRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The picture in a BMP file, or nothing. On failure *reason, if given, says why in a few words.
std::optional<Picture> ReadBmp(std::span<const std::uint8_t> file, const char** reason = nullptr);

} // namespace platform
