// The blend written once over a vector of 16-bit lanes, one pixel per lane. Each SIMD path's
// file supplies its Lanes (the vector type and a dozen operations on it) and instantiates the
// row with them. Lanes types must have internal linkage: every instantiation then stays in the
// file compiled for its instruction set, and the linker cannot swap in one built for another.
//
// Per channel the result is floor((w * c1 + (32 - w) * c2) / 32). With each field weighted in
// its own 16-bit lane, every sum fits: blue is at most 31 * 32, green, left in place, at most
// 0x7E0 * 32 = 64512, and red is brought down to the bottom of the lane by a high-half multiply
// before it is weighted. Dropping the fraction is then a shift and a mask, as in BlendPixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The weights and field masks for one row, each repeated across the lanes. The mask's low half
// holds the bottom and top fields, its high half the green field.
template <class Lanes>
struct ChannelWeights {
    using Vector = typename Lanes::Vector;

    ChannelWeights(int weight, std::uint32_t channelMask)
        : Picture1(Lanes::Splat(static_cast<std::uint16_t>(weight))),
          Picture2(Lanes::Splat(static_cast<std::uint16_t>(32 - weight))),
          // The top field times w << 6, high half kept: 5-6-5 red (at bit 11) comes out as
          // 2 * w * c, 5-5-5 red (at bit 10) as w * c; both fit in a lane and shift back to
          // place with the same five bits.
          TopPicture1(Lanes::Splat(static_cast<std::uint16_t>(weight << 6))),
          TopPicture2(Lanes::Splat(static_cast<std::uint16_t>((32 - weight) << 6))),
          Bottom(Lanes::Splat(static_cast<std::uint16_t>(channelMask & 0x1F))),
          Green(Lanes::Splat(static_cast<std::uint16_t>(channelMask >> 16))),
          Top(Lanes::Splat(static_cast<std::uint16_t>(channelMask & 0xFFE0)))
    {
    }

    Vector Picture1, Picture2, TopPicture1, TopPicture2, Bottom, Green, Top;
};

template <class Lanes>
typename Lanes::Vector BlendLanes(typename Lanes::Vector picture1,
                                  typename Lanes::Vector picture2,
                                  const ChannelWeights<Lanes>& k)
{
    using L = Lanes;
    const auto bottom = L::template ShiftRight<5>(
        L::Add(L::MulLow(L::And(picture1, k.Bottom), k.Picture1),
               L::MulLow(L::And(picture2, k.Bottom), k.Picture2)));
    const auto green = L::And(L::template ShiftRight<5>(
                                  L::Add(L::MulLow(L::And(picture1, k.Green), k.Picture1),
                                         L::MulLow(L::And(picture2, k.Green), k.Picture2))),
                              k.Green);
    const auto top = L::And(L::template ShiftLeft<5>(
                                L::Add(L::MulHigh(L::And(picture1, k.Top), k.TopPicture1),
                                       L::MulHigh(L::And(picture2, k.Top), k.TopPicture2))),
                            k.Top);
    return L::Or(L::Or(bottom, green), top);
}

// The last pixels of a row, fewer than a vector holds. Where the instruction set cannot mask
// single 16-bit lanes they go through a vector on the stack, so that nothing beyond the row is
// read or written.
template <class Lanes>
typename Lanes::Vector LoadLast(const unsigned char* at, std::size_t pixels)
{
    if constexpr (Lanes::MasksPixels) {
        return Lanes::LoadPart(at, pixels);
    } else {
        unsigned char part[sizeof(typename Lanes::Vector)] = {};
        std::memcpy(part, at, 2 * pixels);
        return Lanes::Load(part);
    }
}

template <class Lanes>
void StoreLast(unsigned char* at, typename Lanes::Vector v, std::size_t pixels)
{
    if constexpr (Lanes::MasksPixels) {
        Lanes::StorePart(at, v, pixels);
    } else {
        unsigned char part[sizeof(typename Lanes::Vector)];
        Lanes::Store(part, v);
        std::memcpy(at, part, 2 * pixels);
    }
}

template <class Lanes>
void BlendRowWith(void* destination, const void* source, std::size_t count, int weight,
                  std::uint32_t channelMask)
{
    const ChannelWeights<Lanes> k(weight, channelMask);
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    constexpr std::size_t step = Lanes::Pixels;
    for (; count >= step; count -= step, out += 2 * step, in += 2 * step)
        Lanes::Store(out, BlendLanes<Lanes>(Lanes::Load(out), Lanes::Load(in), k));
    if (count > 0) {
        const auto blended =
            BlendLanes<Lanes>(LoadLast<Lanes>(out, count), LoadLast<Lanes>(in, count), k);
        StoreLast<Lanes>(out, blended, count);
    }
}
