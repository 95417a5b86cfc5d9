// The AVX-512BW path: sixteen pixels per vector. Its 16-bit unpacking and packing both work
// within each 128-bit quarter, so the pixels come back in their order.
#include "platform/sdl/present/scale_lanes.h"
#include "platform/sdl/present/scale_rows.h"

#include <immintrin.h>

namespace {

struct Avx512Lanes {
    using Vector = __m512i;
    static constexpr int Pixels = 16;
    static constexpr bool Picks = true;

    static Vector Load(const std::uint32_t* at) { return _mm512_loadu_si512(at); }
    static void Store(std::uint32_t* at, Vector v) { _mm512_storeu_si512(at, v); }
    static Vector Gather(const std::uint32_t* base, const std::int32_t* index)
    {
        return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, _mm512_loadu_si512(index), base,
                                           4);
    }
    // The zero-masked forms, with every lane on: the plain ones leave GCC seeing an unset source.
    static Vector Pick(Vector table, Vector index)
    {
        return _mm512_maskz_permutexvar_epi32(0xFFFF, index, table);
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
