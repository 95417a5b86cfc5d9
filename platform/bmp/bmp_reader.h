// Reads Windows BMP files into 32-bit pictures. Every size and offset is checked against the
// file before it is trusted; bad input of any kind gives no picture, quickly, with the reason,
// and nothing is allocated beyond MaxPicturePixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The largest picture the reader will produce: 64 megapixels, which takes any real picture,
// and at most 65535 pixels on a side. Every picture decoder keeps the same limits.
inline constexpr std::uint64_t MaxPicturePixels = std::uint64_t{1} << 26;
inline constexpr std::int64_t MaxPictureAxis = 65535;

// Why a picture of width x height is beyond those limits ("70000x10 pixels, more than 65535 on a
// side"), or nothing when it is within them. Decoders ask before they allocate anything
// picture-sized.
std::optional<std::string> BeyondPixelLimit(std::int64_t width, std::int64_t height);

// Rows top first; each pixel 0x00RRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Why a file gives no picture: the kind, which a person can act on, and the particulars.
enum class BmpFault {
    NotBmp,      // not a BMP file at all
    Unsupported, // a real kind of BMP that this reader does not take
    TooLarge,    // beyond MaxPicturePixels, or beyond 65535 pixels on an axis
    Corrupt,     // truncated, or its fields contradict each other or the file
};

struct BmpRejection {
    BmpFault fault = BmpFault::Corrupt;
    std::string detail; // a few words: "2 bits per pixel", "truncated pixel data"; may be empty
};

// The reason in one line of English: "a BMP this reader does not take: 2 bits per pixel".
std::string Describe(const BmpRejection& rejection);

// The picture, or, when there is none, why.
struct BmpReading {
    std::optional<Picture> picture;
    BmpRejection rejection; // meaningful only without a picture
};

BmpReading ReadBmp(std::span<const std::uint8_t> file);

} // namespace platform
