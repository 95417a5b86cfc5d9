// The 16-bit pixel layouts a display mode runs in, and the one place where their pixels are
// packed from and widened to 8-bit channels. Header-only, so that the tools and tests that look
// at pixels without linking the stand-in use the same arithmetic as the stand-in itself.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace platform {

// The 16-bit layout a display mode runs in.
struct ScreenFormat {
    std::uint32_t redMask = 0xF800;
    std::uint32_t greenMask = 0x07E0;
    std::uint32_t blueMask = 0x001F;

    bool operator==(const ScreenFormat&) const = default;
};

inline constexpr ScreenFormat Rgb565{0xF800, 0x07E0, 0x001F};
inline constexpr ScreenFormat Rgb555{0x7C00, 0x03E0, 0x001F};

struct Rgb8 {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb8&) const = default;
};

// The layout a display reports through its green mask: the bits below the green field hold
// blue, the bits above it up to 16 hold red. 5-6-5 and 5-5-5 exactly; any other mask gives the
// layout such a display would have, which the program is then free to refuse.
constexpr ScreenFormat FormatForGreenMask(std::uint32_t greenMask)
{
    if (greenMask == Rgb565.greenMask)
        return Rgb565;
    if (greenMask == Rgb555.greenMask)
        return Rgb555;
    if (greenMask == 0)
        return {0, 0, 0};
    const std::uint32_t lowest = greenMask & (~greenMask + 1);
    const std::uint32_t highest = std::uint32_t{1} << (31 - std::countl_zero(greenMask));
    return {0xFFFFu & ~(highest | (highest - 1)), greenMask, lowest - 1};
}

// One channel's field in a pixel: where it starts and how many bits it has.
struct Field {
    int shift = 0;
    int bits = 0;

    static constexpr Field Of(std::uint32_t mask)
    {
        return mask == 0 ? Field{} : Field{std::countr_zero(mask), std::popcount(mask)};
    }
    constexpr unsigned From(std::uint32_t pixel) const { return (pixel >> shift) & ((1u << bits) - 1); }
};

// A field of up to 8 bits widened to 8 by repeating its top bits, so white stays white and
// keeping the top bits gives the field back exactly.
constexpr std::uint8_t WidenField(unsigned value, int bits)
{
    if (bits <= 0)
        return 0;
    unsigned wide = 0;
    for (int filled = 0; filled < 8; filled += bits)
        wide = wide << bits | value;
    const int spare = (8 + bits - 1) / bits * bits - 8;
    return static_cast<std::uint8_t>(wide >> spare);
}

// A pixel of the layout in 8-bit channels, each field widened as above.
constexpr Rgb8 WidenPixel(std::uint32_t pixel, const ScreenFormat& format)
{
    const Field red = Field::Of(format.redMask), green = Field::Of(format.greenMask),
                blue = Field::Of(format.blueMask);
    return {WidenField(red.From(pixel), red.bits), WidenField(green.From(pixel), green.bits),
            WidenField(blue.From(pixel), blue.bits)};
}

// Packs 0x00RRGGBB into a layout by keeping the top bits of each channel, as GDI converts
// colours for a display of fewer bits. Each channel moves with one shift: the pixel is first
// raised 32 bits so that a field above its channel is also reached by a right shift. A field
// wider than its 8-bit channel gets the channel in its top bits and zeros below.
class PixelPacker {
public:
    explicit constexpr PixelPacker(const ScreenFormat& format)
        : red_(FieldOf(format.redMask, 23)), green_(FieldOf(format.greenMask, 15)),
          blue_(FieldOf(format.blueMask, 7))
    {}

    constexpr std::uint32_t operator()(std::uint32_t rgb) const
    {
        const std::uint64_t raised = std::uint64_t{rgb} << 32;
        return static_cast<std::uint32_t>((raised >> red_.shift & red_.mask) |
                                          (raised >> green_.shift & green_.mask) |
                                          (raised >> blue_.shift & blue_.mask));
    }

private:
    struct Placed {
        int shift;
        std::uint64_t mask;
    };

    static constexpr Placed FieldOf(std::uint32_t mask, int channelTop)
    {
        if (mask == 0)
            return {0, 0};
        const int fieldTop = 31 - std::countl_zero(mask);
        const int bits = std::min(std::popcount(mask), 8);
        const std::uint32_t kept = mask & ~((std::uint32_t{1} << (fieldTop + 1 - bits)) - 1);
        return {channelTop + 32 - fieldTop, kept};
    }

    Placed red_;
    Placed green_;
    Placed blue_;
};

// 8-bit channels packed into a 16-bit layout, keeping each channel's top bits.
constexpr std::uint16_t PackPixel(Rgb8 colour, const ScreenFormat& format)
{
    return static_cast<std::uint16_t>(PixelPacker(format)(std::uint32_t{colour.red} << 16 |
                                                          std::uint32_t{colour.green} << 8 | colour.blue));
}

} // namespace platform
