// The cross-fade kernel: blends two 640x480 pictures of 16-bit pixels and moves the fade
// weight on. It depends on nothing but the standard library, so tools and benchmarks can call
// it without a display.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int BlendWidth = 640;
inline constexpr int BlendHeight = 480;

// Picture 1's weight in 32nds (0..31) and the direction it moves after each blended frame.
struct FadeState {
    std::int32_t FadeWeight = 0;
    std::int32_t FadeStep = 1;
};

// The ChannelMask of each layout: red and blue in their own places, green moved up 16 bits.
inline constexpr std::uint32_t ChannelMask555 = 0x03E07C1F;
inline constexpr std::uint32_t ChannelMask565 = 0x07E0F81F;

// The ChannelMask that spreads a pixel of the layout with this green mask over 32 bits;
// 0: no supported layout.
std::uint32_t SelectChannelMask(std::uint32_t greenMask);

std::uint16_t BlendPixel(std::uint16_t picture1, std::uint16_t picture2, int weight,
                         std::uint32_t channelMask);

// Blends the source (picture 2) into the destination (picture 1) in place, 640 x 480 pixels.
// Each pitch is the distance between rows in bytes, as a lock reports it. It runs on the
// fastest path the processor offers; every path gives exactly BlendPixel's result.
void BlendImages(void* destination, std::ptrdiff_t destinationPitch, const void* source,
                 std::ptrdiff_t sourcePitch, int weight, std::uint32_t channelMask);

void AdvanceFade(FadeState& fade);
