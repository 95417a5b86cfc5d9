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

#include "platform/sdl/present/scale_paths.h"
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
// instruction set can pick lanes by index, the run of PickReach pixels they lie in is loaded and
// picked from (the row carries PickSparePixels spare pixels at its end for that load);
// elsewhere, or where they spread wider, each is fetched on its own.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector
SourcePixels(const std::uint32_t* wide, const std::int32_t* index, std::int32_t base, std::int32_t spread)
{
    if constexpr (Lanes::PickReach > 0) {
        static_assert(Lanes::PickReach <= PickSparePixels);
        if (spread < Lanes::PickReach)
            return Lanes::PickNear(wide + base,
                                   Lanes::Sub32(Lanes::Load(reinterpret_cast<const std::uint32_t*>(index)),
                                                Lanes::Splat32(static_cast<std::uint32_t>(base))),
                                   spread < Lanes::Pixels);
    }
    return Lanes::Gather(wide, index);
}

// Within a block of a whole factor the weights are all zero: those vectors need no second pixel.
// Where each weight is 0 or the even blend's, the blend is the bytes' average: a weight of 0
// names the first pixel twice.
template <class Lanes>
void ScaleAcrossWith(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                     const std::int32_t* second, const std::uint32_t* weight, int count)
{
    int x = 0;
    for (; x + Lanes::Pixels <= count; x += Lanes::Pixels) {
        // Both indices rise along the row, so the first and the last bound them all.
        const std::int32_t base = first[x];
        const std::int32_t spread = second[x + Lanes::Pixels - 1] - base;
        const auto w = Lanes::Load(weight + x);
        const auto a = SourcePixels<Lanes>(wide, first + x, base, spread);
        if (Lanes::AllZero(w)) {
            Lanes::Store(out + x, a);
            continue;
        }
        const auto b = SourcePixels<Lanes>(wide, second + x, base, spread);
        Lanes::Store(out + x, Lanes::AllZero(Lanes::And(w, Lanes::Splat32(~EvenWeight)))
                                  ? Lanes::Average(a, b)
                                  : BlendBytes<Lanes>(a, b, w));
    }
    ScaleAcrossPlain(out + x, wide, first + x, second + x, weight + x, count - x);
}

// The even blend, (a * 128 + b * 128 + 128) >> 8, is the rounded-up average of each byte.
template <class Lanes>
void BlendDownWith(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                   std::uint32_t weight, int count)
{
    const auto w = Lanes::Splat32(weight);
    int x = 0;
    if (weight == EvenWeight) {
        for (; x + Lanes::Pixels <= count; x += Lanes::Pixels)
            Lanes::Store(out + x, Lanes::Average(Lanes::Load(upper + x), Lanes::Load(lower + x)));
    } else {
        for (; x + Lanes::Pixels <= count; x += Lanes::Pixels)
            Lanes::Store(out + x, BlendBytes<Lanes>(Lanes::Load(upper + x), Lanes::Load(lower + x), w));
    }
    BlendDownPlain(out + x, upper + x, lower + x, weight, count - x);
}

// The widening's constants, each repeated across the lanes once per row, each channel in
// registers of its own.
template <class Lanes>
class WideningLanes {
public:
    using Vector = typename Lanes::Vector;

    explicit WideningLanes(const PixelWidening& widening)
        : red_(widening.channels[0]), green_(widening.channels[1]), blue_(widening.channels[2]),
          spareByte_(Lanes::Splat32(widening.spareByte))
    {}

    // Pixels holds one 16-bit pixel in the low half of each 32-bit lane; the high halves are
    // zero, and every step keeps them so.
    [[gnu::always_inline]] Vector operator()(Vector pixels) const
    {
        return Lanes::Or(Lanes::Or(red_.Widen(pixels), green_.Widen(pixels)),
                         Lanes::Or(blue_.Widen(pixels), spareByte_));
    }

private:
    struct Channel {
        explicit Channel(const ChannelWidening& channel)
            : raise(Lanes::ShiftCount(channel.raise)), fieldMask(Lanes::Splat16(channel.fieldMask)),
              factor(Lanes::Splat16(channel.factor)), windowShift(Lanes::ShiftCount(channel.windowShift))
        {}
        [[gnu::always_inline]] Vector Widen(Vector pixels) const
        {
            const Vector field = Lanes::And(Lanes::ShiftLeft16(pixels, raise), fieldMask);
            return Lanes::ShiftLeft32(Lanes::MulHigh16(field, factor), windowShift);
        }

        typename Lanes::Count raise;
        Vector fieldMask;
        Vector factor;
        typename Lanes::Count windowShift;
    };

    Channel red_;
    Channel green_;
    Channel blue_;
    Vector spareByte_;
};

// Two passes over a row that stays in the nearest cache: the pixels widened, then each beside
// its average with the next. The last vector of each pass overlaps the one before it where the
// row is not a whole number of vectors, so no pixel beyond the row is read.
template <class Lanes>
void ExpandRowWith(std::uint32_t* expanded, std::uint32_t* wide, const std::uint16_t* source, int width,
                   const PixelWidening& widening)
{
    constexpr int Pixels = Lanes::Pixels;
    if (width < Pixels) {
        ExpandRowPlain(expanded, source, width, widening);
        return;
    }
    const WideningLanes<Lanes> widen(widening);
    for (int x = 0;; x += Pixels) {
        const int at = x + Pixels <= width ? x : width - Pixels;
        Lanes::Store(wide + at, widen(Lanes::LoadPixels16(source + at)));
        if (at + Pixels == width)
            break;
    }
    wide[width] = wide[width - 1];
    for (int x = 0;; x += Pixels) {
        const int at = x + Pixels <= width ? x : width - Pixels;
        const auto pixels = Lanes::Load(wide + at);
        Lanes::StoreInterleaved(expanded + 2 * at, pixels,
                                Lanes::Average(pixels, Lanes::Load(wide + at + 1)));
        if (at + Pixels == width)
            break;
    }
}

template <class Lanes>
void PickRowWith(std::uint32_t* out, const std::uint32_t* from, const PickPlan& plan, int count)
{
    const std::int32_t* index = plan.index.data();
    int x = 0;
    for (; x + Lanes::Pixels <= count; x += Lanes::Pixels) {
        const std::int32_t base = index[x];
        Lanes::Store(out + x,
                     SourcePixels<Lanes>(from, index + x, base, index[x + Lanes::Pixels - 1] - base));
    }
    PickRowPlain(out + x, from, index + x, count - x);
}
