#include "render/blend/blend.h"

#include "render/blend/blend_paths.h"
#include "render/blend/blend_rows.h"

#include <cstring>

std::uint32_t SelectChannelMask(std::uint32_t greenMask)
{
    switch (greenMask & ~std::uint32_t{0x1F}) {
    case 0x3E0: return ChannelMask555;
    case 0x7E0: return ChannelMask565;
    default: return 0;
    }
}

// Spreading p over 32 bits as p | p << 16 and masking leaves red, green and blue with at least
// five zero bits above each, so one multiplication by a weight of at most 32 scales all three
// without a carry between them; the sum of both weighted pictures still fits in 32 bits.
std::uint16_t BlendPixel(std::uint16_t picture1, std::uint16_t picture2, int weight,
                         std::uint32_t channelMask)
{
    const std::uint32_t w = static_cast<std::uint32_t>(weight);
    std::uint32_t b = (picture2 | std::uint32_t{picture2} << 16) & channelMask;
    b *= 32 - w;
    std::uint32_t a = (picture1 | std::uint32_t{picture1} << 16) & channelMask;
    a *= w;
    std::uint32_t sum = ((a + b) >> 5) & channelMask;
    return static_cast<std::uint16_t>(sum | sum >> 16);
}

// Pixels are copied in and out rather than read through a std::uint16_t pointer: an odd pitch
// leaves every other row at an odd address.
void BlendRowPlain(void* destination, const void* source, std::size_t count, int weight,
                   std::uint32_t channelMask)
{
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t picture1;
        std::uint16_t picture2;
        std::memcpy(&picture1, out + 2 * i, 2);
        std::memcpy(&picture2, in + 2 * i, 2);
        const std::uint16_t blended = BlendPixel(picture1, picture2, weight, channelMask);
        std::memcpy(out + 2 * i, &blended, 2);
    }
}

void BlendImages(void* destination, std::ptrdiff_t destinationPitch, const void* source,
                 std::ptrdiff_t sourcePitch, int weight, std::uint32_t channelMask)
{
    BlendImagesWith(ActiveBlendPath(), destination, destinationPitch, source, sourcePitch, weight,
                    channelMask);
}

void AdvanceFade(FadeState& fade)
{
    fade.FadeWeight += fade.FadeStep;
    if (fade.FadeWeight > 31) {
        fade.FadeStep = -fade.FadeStep;
        fade.FadeWeight = 31;
    } else if (fade.FadeWeight < 0) {
        fade.FadeStep = -fade.FadeStep;
        fade.FadeWeight = 0;
    }
}
