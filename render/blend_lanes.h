// The blend written once over a vector of 16-bit lanes, one pixel per lane. Each SIMD path's
// file supplies its Lanes (the vector type, the pixels it holds, whether its loads and stores
// can mask single pixels, a dozen operations) and instantiates the row with them. Lanes types
// must have internal linkage: every instantiation then stays in the file compiled for its
// instruction set, and the linker cannot swap in one built for another.
//
// Per channel the result is floor((w * c1 + (32 - w) * c2) / 32), as in BlendPixel, whose
// spread word is here cut into 16-bit lanes. Green, masked in place, is weighted in a lane of
// its own: its sum is at most 0x7E0 * 32 = 64512. The two outer fields share a lane, masked
// as in the low half of the ChannelMask, and two multiplies give both sums: the low half of
// the product with w holds the bottom field's sum below bit 10 and the top field's fraction
// above it, the high half of the product with w << 6 the top field's sum. Shifted into place
// the two agree where they overlap, so an OR and the mask leave both fields whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The weights and field masks for one row, each repeated across the lanes.
template <class Lanes>
struct ChannelWeights {
    using Vector = typename Lanes::Vector;

    ChannelWeights(int weight, std::uint32_t channelMask)
        : Picture1(Lanes::Splat(static_cast<std::uint16_t>(weight))),
          Picture2(Lanes::Splat(static_cast<std::uint16_t>(32 - weight))),
          // The high half of the outer fields' product at w << 6: 5-6-5 red (at bit 11) comes
          // out as 2 * w * c, 5-5-5 red (at bit 10) as w * c, and five bits up either lands
          // where the low half puts the top field's fraction.
          TopPicture1(Lanes::Splat(static_cast<std::uint16_t>(weight << 6))),
          TopPicture2(Lanes::Splat(static_cast<std::uint16_t>((32 - weight) << 6))),
          Outer(Lanes::Splat(static_cast<std::uint16_t>(channelMask))),
          Green(Lanes::Splat(static_cast<std::uint16_t>(channelMask >> 16)))
    {
    }

    Vector Picture1, Picture2, TopPicture1, TopPicture2, Outer, Green;
};

// Inlined wherever it is used, as is BlendVector, so that the weights stay in registers for
// the whole row.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector BlendLanes(typename Lanes::Vector picture1,
                                                                typename Lanes::Vector picture2,
                                                                const ChannelWeights<Lanes>& k)
{
    using L = Lanes;
    const auto outer1 = L::And(picture1, k.Outer);
    const auto outer2 = L::And(picture2, k.Outer);
    const auto low = L::Add(L::MulLow(outer1, k.Picture1), L::MulLow(outer2, k.Picture2));
    const auto high = L::Add(L::MulHigh(outer1, k.TopPicture1), L::MulHigh(outer2, k.TopPicture2));
    const auto outer =
        L::And(L::Or(L::template ShiftRight<5>(low), L::template ShiftLeft<5>(high)), k.Outer);
    const auto green = L::Add(L::MulLow(L::And(picture1, k.Green), k.Picture1),
                              L::MulLow(L::And(picture2, k.Green), k.Picture2));
    return L::Or(outer, L::And(L::template ShiftRight<5>(green), k.Green));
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

// A whole picture waits on memory more than on arithmetic, so each cache line of both sides
// is asked for a few lines ahead and streams in while the lines before it are blended. A
// prefetch never faults, so it may point past the end of the row or the picture.
constexpr std::size_t CacheLineBytes = 64;
constexpr std::size_t PrefetchAheadBytes = 8 * CacheLineBytes;

inline const void* BytesAhead(const unsigned char* at)
{
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) + PrefetchAheadBytes);
}

template <class Lanes>
[[gnu::always_inline]] inline void BlendVector(unsigned char* out, const unsigned char* in,
                                               const ChannelWeights<Lanes>& k)
{
    Lanes::Store(out, BlendLanes<Lanes>(Lanes::Load(out), Lanes::Load(in), k));
}

template <class Lanes>
void BlendRowWith(void* destination, const void* source, std::size_t count, int weight,
                  std::uint32_t channelMask)
{
    const ChannelWeights<Lanes> k(weight, channelMask);
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    constexpr std::size_t vectorBytes = 2 * Lanes::Pixels;
    std::size_t bytes = 2 * count;
    for (; bytes >= CacheLineBytes; bytes -= CacheLineBytes) {
        __builtin_prefetch(BytesAhead(out), 1);
        __builtin_prefetch(BytesAhead(in), 0);
        // Spelled out, so that the narrower paths spend their issue slots on pixels, not on
        // the loop.
#pragma GCC unroll 4
        for (std::size_t at = 0; at < CacheLineBytes; at += vectorBytes)
            BlendVector<Lanes>(out + at, in + at, k);
        out += CacheLineBytes;
        in += CacheLineBytes;
    }
    for (; bytes >= vectorBytes; bytes -= vectorBytes, out += vectorBytes, in += vectorBytes)
        BlendVector<Lanes>(out, in, k);
    if (bytes > 0) {
        const std::size_t pixels = bytes / 2;
        const auto blended =
            BlendLanes<Lanes>(LoadLast<Lanes>(out, pixels), LoadLast<Lanes>(in, pixels), k);
        StoreLast<Lanes>(out, blended, pixels);
    }
}
