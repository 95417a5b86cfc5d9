#include "render/blend.h"


std::uint32_t SelectChannelMask(std::uint32_t greenMask)
{
    switch (greenMask & ~std::uint32_t{0x1F}) {
    case 0x3E0: return 0x03E07C1F;  // 5-5-5
    case 0x7E0: return 0x07E0F81F;  // 5-6-5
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

void BlendImages(void* destination, std::ptrdiff_t destinationPitch,
                 const void* source, std::ptrdiff_t sourcePitch,
                 int weight, std::uint32_t channelMask)
{
    auto* destinationRow = static_cast<unsigned char*>(destination);
    const auto* sourceRow = static_cast<const unsigned char*>(source);
    for (int row = 0; row < BlendHeight; ++row) {
        auto* out = reinterpret_cast<std::uint16_t*>(destinationRow);
        const auto* in = reinterpret_cast<const std::uint16_t*>(sourceRow);
        for (int column = 0; column < BlendWidth; ++column)
            out[column] = BlendPixel(out[column], in[column], weight, channelMask);
        destinationRow += destinationPitch;
        sourceRow += sourcePitch;
    }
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
