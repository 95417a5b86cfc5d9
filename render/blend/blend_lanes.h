// The blend written once over a vector of 16-bit lanes, one pixel per lane. Each SIMD path's
// file supplies its Lanes (the vector type, the pixels it holds, whether its loads and stores
// can mask single pixels, a dozen operations) and instantiates the row with them. Lanes types
// must have internal linkage: every instantiation then stays in the file compiled for its
// instruction set, and the linker cannot swap in one built for another.
//
// Per channel the result is floor((w * c1 + (32 - w) * c2) / 32), as in BlendPixel, written as
// c2 + floor(w * (c1 - c2) / 32): one multiply per field, of a signed difference small enough
// for a 16-bit lane. The three steps, each floored and shifted to its field's place, are added
// to picture 2; as the true fields of the result are in range, the sum modulo 2^16 is exact, so
// a step may keep only its bits from its field's place up. The bottom field's step is an
// arithmetic shift of the product; green, masked in place, takes the high half of the product
// with w << 6; the top field, shifted down to bit 0, is multiplied up so that its step's
// fraction falls below the field and is masked off.
#pragma once

#include "render/blend/blend.h"
#include "render/blend/blend_rows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Where the instruction set multiplies bytes and adds them in pairs (AVX2's vpmaddubsw), the top
// and bottom fields take one such multiply per pair of pictures: the two pictures' bytes are
// interleaved, so each 16-bit lane holds one field of both, and the multiply by the byte pair
// (w, 32 - w) gives w * c1 + (32 - w) * c2 at once, below 8,192, so nothing saturates. Shifted
// down by 5 and packed back, the bottom field is exact; the top field came in at its place in
// its byte and leaves its fraction in the bits below it, which the mask clears. Green is
// w * g1 + (32 - w) * g2 as the sum of two unsigned high-half products with (w << 11) and
// ((32 - w) << 11), the sum below 2,048 and floored by the mask. At weight 0 the second
// multiplier would be 2^16, so weight 0 takes the form below.
//
// The layouts differ in the top field's place, bits 11-15 in 5-6-5 and 10-14 in 5-5-5, where
// bit 15 carries no colour; green's place and width come from the ChannelMask.
template <int TopShift>
constexpr std::uint16_t TopFieldAndAbove = static_cast<std::uint16_t>(0xFFFF << TopShift);

// The weights and field masks for one row, each repeated across the lanes.
template <class Lanes, int TopShift>
struct ChannelWeights {
    using Vector = typename Lanes::Vector;

    ChannelWeights(int weight, std::uint32_t channelMask)
        : Weight(Lanes::Splat(static_cast<std::uint16_t>(weight))),
          GreenWeight(Lanes::Splat(static_cast<std::uint16_t>(weight << 6))),
          TopWeight(Lanes::Splat(static_cast<std::uint16_t>(weight << (TopShift - 5)))),
          Bottom(Lanes::Splat(0x001F)), Green(Lanes::Splat(static_cast<std::uint16_t>(channelMask >> 16))),
          TopAndAbove(Lanes::Splat(TopFieldAndAbove<TopShift>)),
          Colours(Lanes::Splat(static_cast<std::uint16_t>(channelMask | channelMask >> 16))),
          TopAndBottom(Lanes::Splat(static_cast<std::uint16_t>(channelMask))),
          BytePairWeights(Lanes::Splat(static_cast<std::uint16_t>((32 - weight) << 8 | weight))),
          GreenWeight1(Lanes::Splat(static_cast<std::uint16_t>(weight << 11))),
          GreenWeight2(Lanes::Splat(static_cast<std::uint16_t>((32 - weight) << 11)))
    {}

    Vector Weight, GreenWeight, TopWeight, Bottom, Green, TopAndAbove, Colours;
    Vector TopAndBottom, BytePairWeights, GreenWeight1, GreenWeight2;
};

template <class Lanes, int TopShift>
[[gnu::always_inline]] inline typename Lanes::Vector
BlendLanesByBytePairs(typename Lanes::Vector picture1, typename Lanes::Vector picture2,
                      const ChannelWeights<Lanes, TopShift>& k)
{
    using L = Lanes;
    const auto topAndBottom1 = L::And(picture1, k.TopAndBottom);
    const auto topAndBottom2 = L::And(picture2, k.TopAndBottom);
    const auto low = L::MulAddBytePairs(L::UnpackLowBytes(topAndBottom1, topAndBottom2), k.BytePairWeights);
    const auto high = L::MulAddBytePairs(L::UnpackHighBytes(topAndBottom1, topAndBottom2), k.BytePairWeights);
    const auto topAndBottom = L::And(
        L::PackUnsigned(L::template ShiftRight<5>(low), L::template ShiftRight<5>(high)), k.TopAndBottom);
    const auto green = L::And(L::Add(L::MulHigh(L::And(picture1, k.Green), k.GreenWeight1),
                                     L::MulHigh(L::And(picture2, k.Green), k.GreenWeight2)),
                              k.Green);
    return L::Or(topAndBottom, green);
}

// Inlined wherever it is used, as is BlendVector, so that the weights stay in registers for
// the whole row.
template <class Lanes, int TopShift>
[[gnu::always_inline]] inline typename Lanes::Vector BlendLanes(typename Lanes::Vector picture1,
                                                                typename Lanes::Vector picture2,
                                                                const ChannelWeights<Lanes, TopShift>& k)
{
    using L = Lanes;
    typename L::Vector base = picture2;
    typename L::Vector top1 = L::template ShiftRight<TopShift>(picture1);
    if constexpr (TopShift < 11) {
        base = L::And(picture2, k.Colours);
        top1 = L::template ShiftRight<TopShift + 1>(L::template ShiftLeft<1>(picture1));
    }
    const auto bottomStep = L::template ShiftRightSigned<5>(
        L::MulLow(L::Sub(L::And(picture1, k.Bottom), L::And(picture2, k.Bottom)), k.Weight));
    const auto greenStep = L::template ShiftLeft<5>(
        L::MulHighSigned(L::Sub(L::And(picture1, k.Green), L::And(picture2, k.Green)), k.GreenWeight));
    const auto topStep =
        L::And(L::MulLow(L::Sub(top1, L::template ShiftRight<TopShift>(base)), k.TopWeight), k.TopAndAbove);
    return L::Add(L::Add(base, bottomStep), L::Add(greenStep, topStep));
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

// The compiler may fold a loaded vector into every instruction that uses it as a memory
// operand, reading the same bytes once per use: seven reads for two vectors, each split in two
// where a row starts off a cache line. The empty statement claims to change the register, so
// the vector must be loaded into it once and used from there. WebAssembly's instructions take
// no memory operands, so there a loaded vector is held in a local anyway.
template <class Vector>
[[gnu::always_inline]] inline Vector HeldInRegister(Vector v)
{
#ifndef __wasm__
    asm("" : "+v"(v));
#endif
    return v;
}

// The two forms of the blend, chosen once per row.
template <class Lanes, int TopShift, bool ByBytePairs>
[[gnu::always_inline]] inline typename Lanes::Vector BlendIn(typename Lanes::Vector picture1,
                                                             typename Lanes::Vector picture2,
                                                             const ChannelWeights<Lanes, TopShift>& k)
{
    if constexpr (ByBytePairs)
        return BlendLanesByBytePairs<Lanes, TopShift>(picture1, picture2, k);
    else
        return BlendLanes<Lanes, TopShift>(picture1, picture2, k);
}

template <class Lanes, int TopShift, bool ByBytePairs>
[[gnu::always_inline]] inline void BlendVector(unsigned char* out, const unsigned char* in,
                                               const ChannelWeights<Lanes, TopShift>& k)
{
    const auto picture1 = HeldInRegister(Lanes::Load(out));
    const auto picture2 = HeldInRegister(Lanes::Load(in));
    Lanes::Store(out, BlendIn<Lanes, TopShift, ByBytePairs>(picture1, picture2, k));
}

template <class Lanes, int TopShift, bool ByBytePairs>
void BlendRowInForm(void* destination, const void* source, std::size_t count, int weight,
                    std::uint32_t channelMask)
{
    const ChannelWeights<Lanes, TopShift> k(weight, channelMask);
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
            BlendVector<Lanes, TopShift, ByBytePairs>(out + at, in + at, k);
        out += CacheLineBytes;
        in += CacheLineBytes;
    }
    for (; bytes >= vectorBytes; bytes -= vectorBytes, out += vectorBytes, in += vectorBytes)
        BlendVector<Lanes, TopShift, ByBytePairs>(out, in, k);
    if (bytes > 0) {
        const std::size_t pixels = bytes / 2;
        const auto blended = BlendIn<Lanes, TopShift, ByBytePairs>(LoadLast<Lanes>(out, pixels),
                                                                   LoadLast<Lanes>(in, pixels), k);
        StoreLast<Lanes>(out, blended, pixels);
    }
}

template <class Lanes, int TopShift>
void BlendRowOfLayout(void* destination, const void* source, std::size_t count, int weight,
                      std::uint32_t channelMask)
{
    if (Lanes::MultipliesBytePairs && weight > 0)
        BlendRowInForm<Lanes, TopShift, Lanes::MultipliesBytePairs>(destination, source, count, weight,
                                                                    channelMask);
    else
        BlendRowInForm<Lanes, TopShift, false>(destination, source, count, weight, channelMask);
}

// A mask that SelectChannelMask never returns still gets BlendPixel's result, from the plain
// loop.
template <class Lanes>
void BlendRowWith(void* destination, const void* source, std::size_t count, int weight,
                  std::uint32_t channelMask)
{
    switch (channelMask) {
    case ChannelMask565: BlendRowOfLayout<Lanes, 11>(destination, source, count, weight, channelMask); break;
    case ChannelMask555: BlendRowOfLayout<Lanes, 10>(destination, source, count, weight, channelMask); break;
    default: BlendRowPlain(destination, source, count, weight, channelMask); break;
    }
}
