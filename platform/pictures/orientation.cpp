#include "platform/pictures/orientation.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace platform {
namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t ShortType = 3;

// TIFF data of either byte order, every read checked against its end.
class TiffData {
public:
    TiffData(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    bool Has(std::size_t at, std::size_t count) const
    {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }

    std::uint32_t Read(std::size_t at, std::size_t count) const
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t byte = bytes_[at + (bigEndian_ ? i : count - 1 - i)];
            value = value << 8 | byte;
        }
        return value;
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

} // namespace

int ExifOrientation(std::span<const std::uint8_t> app1)
{
    // "Exif\0\0", then a TIFF header: the byte order, 42, and where the first directory is.
    constexpr std::uint8_t ExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
    if (app1.size() < sizeof ExifSignature + 8 ||
        !std::equal(std::begin(ExifSignature), std::end(ExifSignature), app1.begin())) {
        return 1;
    }
    const std::span<const std::uint8_t> tiff = app1.subspan(sizeof ExifSignature);
    const bool bigEndian = tiff[0] == 'M' && tiff[1] == 'M';
    if (!bigEndian && !(tiff[0] == 'I' && tiff[1] == 'I')) {
        return 1;
    }
    const TiffData data(tiff, bigEndian);
    if (data.Read(2, 2) != 42) {
        return 1;
    }
    const std::size_t directory = data.Read(4, 4);
    if (!data.Has(directory, 2)) {
        return 1;
    }
    const std::size_t entries = data.Read(directory, 2);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (!data.Has(entry, 12)) {
            return 1;
        }
        if (data.Read(entry, 2) == OrientationTag) {
            if (data.Read(entry + 2, 2) != ShortType || data.Read(entry + 4, 4) != 1) {
                return 1;
            }
            // A single short stands in the first two bytes of the value field.
            const std::uint32_t orientation = data.Read(entry + 8, 2);
            return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
        }
    }
    return 1;
}

Picture Oriented(Picture stored, int orientation)
{
    if (orientation < 2 || orientation > 8) {
        return stored;
    }
    const std::ptrdiff_t w = stored.width;
    const std::ptrdiff_t h = stored.height;
    Picture shown;
    shown.width = SwapsAxes(orientation) ? stored.height : stored.width;
    shown.height = SwapsAxes(orientation) ? stored.width : stored.height;
    shown.pixels.resize(stored.pixels.size());
    // Each shown pixel (x, y) from the stored pixel the orientation puts there.
    for (std::ptrdiff_t y = 0; y < shown.height; ++y) {
        std::uint32_t* row = shown.pixels.data() + y * shown.width;
        for (std::ptrdiff_t x = 0; x < shown.width; ++x) {
            std::ptrdiff_t sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;                 // mirrored left to right
            case 3: sx = w - 1 - x, sy = h - 1 - y; break; // turned half round
            case 4: sy = h - 1 - y; break;                 // mirrored top to bottom
            case 5: sx = y, sy = x; break;                 // mirrored about the main diagonal
            case 6: sx = y, sy = h - 1 - x; break;         // to be turned a quarter clockwise
            case 7: sx = w - 1 - y, sy = h - 1 - x; break; // mirrored about the other diagonal
            case 8: sx = w - 1 - y, sy = x; break;         // to be turned a quarter anticlockwise
            }
            row[x] = stored.pixels[static_cast<std::size_t>(sy * w + sx)];
        }
    }
    return shown;
}

} // namespace platform
