// The AVX-512BW path: sixteen pixels per vector. Its 16-bit unpacking and packing both work
// within each 128-bit quarter, so the pixels come back in their order.
#include "platform/sdl/present/scale_lanes.h"
#include "platform/sdl/present/scale_rows.h"

#include <immintrin.h>

namespace {

struct Avx512Lanes {
    using Vector = __m512i;
    static constexpr int Pixels = 16;
    // Two vectors' worth of pixels, picked from by one instruction.
    static constexpr int PickReach = 32;
    using Count = __m128i;

    static Vector Load(const std::uint32_t* at) { return _mm512_loadu_si512(at); }
    static void Store(std::uint32_t* at, Vector v) { _mm512_storeu_si512(at, v); }
    // The zero-masked forms, with every lane on: the plain ones leave GCC seeing an unset source.
    static Vector LoadPixels16(const std::uint16_t* at)
    {
        return _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
    }
    static Vector Gather(const std::uint32_t* base, const std::int32_t* index)
    {
        return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, _mm512_loadu_si512(index), base,
                                           4);
    }
    static Vector PickNear(const std::uint32_t* at, Vector index, bool withinOneVector)
    {
        if (withinOneVector)
            return _mm512_maskz_permutexvar_epi32(0xFFFF, index, Load(at));
        return _mm512_permutex2var_epi32(Load(at), index, Load(at + 16));
    }
    // The pixels of a, each followed by the pixel of b in the same lane.
    static void StoreInterleaved(std::uint32_t* at, Vector a, Vector b)
    {
        const Vector first = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
        const Vector second = _mm512_add_epi32(first, _mm512_set1_epi32(8));
        Store(at, _mm512_permutex2var_epi32(a, first, b));
        Store(at + 16, _mm512_permutex2var_epi32(a, second, b));
    }
    static Vector Sub32(Vector a, Vector b) { return _mm512_sub_epi32(a, b); }
    static bool AllZero(Vector v) { return _mm512_test_epi32_mask(v, v) == 0; }
    static Vector Splat16(std::uint16_t value) { return _mm512_set1_epi16(static_cast<short>(value)); }
    static Vector Splat32(std::uint32_t value) { return _mm512_set1_epi32(static_cast<int>(value)); }
    static Vector WidenLow(Vector v) { return _mm512_unpacklo_epi8(v, _mm512_setzero_si512()); }
    static Vector WidenHigh(Vector v) { return _mm512_unpackhi_epi8(v, _mm512_setzero_si512()); }
    static Vector Pack(Vector low, Vector high) { return _mm512_packus_epi16(low, high); }
    static Vector Add16(Vector a, Vector b) { return _mm512_add_epi16(a, b); }
    static Vector Sub16(Vector a, Vector b) { return _mm512_sub_epi16(a, b); }
    static Vector Mul16(Vector a, Vector b) { return _mm512_mullo_epi16(a, b); }
    static Vector ShiftRight8(Vector v) { return _mm512_srli_epi16(v, 8); }
    static Count ShiftCount(int bits) { return _mm_cvtsi32_si128(bits); }
    static Vector ShiftLeft16(Vector v, Count bits) { return _mm512_sll_epi16(v, bits); }
    static Vector ShiftLeft32(Vector v, Count bits) { return _mm512_maskz_sll_epi32(0xFFFF, v, bits); }
    static Vector MulHigh16(Vector a, Vector b) { return _mm512_mulhi_epu16(a, b); }
    static Vector And(Vector a, Vector b) { return _mm512_and_si512(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm512_or_si512(a, b); }
    static Vector Average(Vector a, Vector b) { return _mm512_avg_epu8(a, b); }
};

} // namespace

void ScaleAcrossAvx512(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                       const std::int32_t* second, const std::uint32_t* weight, int count)
{
    ScaleAcrossWith<Avx512Lanes>(out, wide, first, second, weight, count);
}

void BlendDownAvx512(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                     std::uint32_t weight, int count)
{
    BlendDownWith<Avx512Lanes>(out, upper, lower, weight, count);
}

// A row of whole vectors in one pass: each vector's neighbours are the next vector's first
// pixel shifted in, and the last pixel's is itself. Other rows take the two passes.
void ExpandRowAvx512(std::uint32_t* expanded, std::uint32_t* wide, const std::uint16_t* source, int width,
                     const PixelWidening& widening)
{
    using L = Avx512Lanes;
    if (width < L::Pixels || width % L::Pixels != 0) {
        ExpandRowWith<L>(expanded, wide, source, width, widening);
        return;
    }
    const WideningLanes<L> widen(widening);
    __m512i pixels = widen(L::LoadPixels16(source));
    int at = 0;
#pragma GCC unroll 4
    for (; at + L::Pixels < width; at += L::Pixels) {
        const __m512i next = widen(L::LoadPixels16(source + at + L::Pixels));
        L::StoreInterleaved(expanded + 2 * at, pixels,
                            L::Average(pixels, _mm512_maskz_alignr_epi32(0xFFFF, next, pixels, 1)));
        pixels = next;
    }
    const __m512i lastTwice = _mm512_set_epi32(15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    L::StoreInterleaved(expanded + 2 * at, pixels,
                        L::Average(pixels, _mm512_maskz_permutexvar_epi32(0xFFFF, lastTwice, pixels)));
}

// A run of the plan is one vector: its 32 expanded pixels are two whole cache lines, loaded once
// for all the runs that pick from them and held in registers.
void PickRowAvx512(std::uint32_t* out, const std::uint32_t* from, const PickPlan& plan, int count)
{
    static_assert(PickRun == Avx512Lanes::Pixels);
    // Held apart from the plan, as a store of a vector may alias anything, the plan's own
    // pointers included.
    const std::int32_t* runStart = plan.runStart.data();
    const std::uint8_t* runPlaces = plan.runPlaces.data();
    const std::int32_t* index = plan.index.data();
    const int runs = count / PickRun;
    std::int32_t heldStart = -1;
    __m512i first = _mm512_setzero_si512();
    __m512i second = first;
#pragma GCC unroll 4
    for (int run = 0; run < runs; ++run) {
        std::uint32_t* at = out + run * PickRun;
        const std::int32_t start = runStart[run];
        if (start < 0) {
            _mm512_storeu_si512(at, Avx512Lanes::Gather(from, index + run * PickRun));
            continue;
        }
        if (start != heldStart) {
            heldStart = start;
            first = _mm512_loadu_si512(from + start);
            second = _mm512_loadu_si512(from + start + PickRun);
        }
        const __m512i places = _mm512_maskz_cvtepu8_epi32(
            0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(runPlaces + run * PickRun)));
        _mm512_storeu_si512(at, _mm512_permutex2var_epi32(first, places, second));
    }
    const int done = runs * PickRun;
    PickRowPlain(out + done, from, index + done, count - done);
}
