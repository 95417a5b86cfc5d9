// The scaler's rows written once over a vector of window pixels. Each SIMD path's file supplies
// its Lanes (the vector type, the pixels it holds, loads, stores, a gather, and 16-bit lane
// arithmetic) and instantiates the rows with them. Lanes types must have internal linkage:
// every instantiation then stays in the file compiled for its instruction set, and the linker
// cannot swap in one built for another.
//
// Each byte is blended as the plain loop blends it, (a * (256 - w) + b * w + 128) >> 8: widened
// to 16 bits, each product and the sum stay below 65,536, so the low halves of the products
// are exact and the packed result needs no saturation.
#pragma once

#include "platform/sdl/present/scale_rows.h"

#include <cstdint>

template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector
BlendBytes(typename Lanes::Vector a, typename Lanes::Vector b, typename Lanes::Vector weight)
{
    using L = Lanes;
    const auto whole = L::Splat16(256);
    const auto half = L::Splat16(128);
    const auto blend = [&](typename L::Vector a16, typename L::Vector b16, typename L::Vector w16) {
        return L::ShiftRight8(
            L::Add16(L::Add16(L::Mul16(a16, L::Sub16(whole, w16)), L::Mul16(b16, w16)), half));
    };
    return L::Pack(blend(L::WidenLow(a), L::WidenLow(b), L::WidenLow(weight)),
                   blend(L::WidenHigh(a), L::WidenHigh(b), L::WidenHigh(weight)));
}

// The source pixels of one output vector. Enlarging, they are a few neighbours: where the
// instruction set can pick lanes from a vector by index, the run they lie in is loaded once and
// picked from (the row carries Pixels spare pixels at its end for that load); elsewhere, or
// where they spread wider than a vector, each is fetched on its own.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector
SourcePixels(const std::uint32_t* wide, const std::int32_t* index, std::int32_t base, bool withinOneVector)
{
    if constexpr (Lanes::Picks) {
        if (withinOneVector)
            return Lanes::Pick(Lanes::Load(wide + base),
                               Lanes::Sub32(Lanes::Load(reinterpret_cast<const std::uint32_t*>(index)),
                                            Lanes::Splat32(static_cast<std::uint32_t>(base))));
    }
    return Lanes::Gather(wide, index);
}

// Within a block of a whole factor the weights are all zero: those vectors need no second pixel.
template <class Lanes>
void ScaleAcrossWith(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                     const std::int32_t* second, const std::uint32_t* weight, int count)
{
    int x = 0;
    for (; x + Lanes::Pixels <= count; x += Lanes::Pixels) {
        // Both indices rise along the row, so the first and the last bound them all.
        const std::int32_t base = first[x];
        const bool withinOneVector = second[x + Lanes::Pixels - 1] - base < Lanes::Pixels;
        const auto w = Lanes::Load(weight + x);
        const auto a = SourcePixels<Lanes>(wide, first + x, base, withinOneVector);
        Lanes::Store(out + x, Lanes::AllZero(w)
                                  ? a
                                  : BlendBytes<Lanes>(
                                        a, SourcePixels<Lanes>(wide, second + x, base, withinOneVector), w));
    }
    ScaleAcrossPlain(out + x, wide, first + x, second + x, weight + x, count - x);
}

template <class Lanes>
void BlendDownWith(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                   std::uint32_t weight, int count)
{
    const auto w = Lanes::Splat32(weight);
    int x = 0;
    for (; x + Lanes::Pixels <= count; x += Lanes::Pixels)
        Lanes::Store(out + x, BlendBytes<Lanes>(Lanes::Load(upper + x), Lanes::Load(lower + x), w));
    BlendDownPlain(out + x, upper + x, lower + x, weight, count - x);
}
