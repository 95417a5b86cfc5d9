// The AVX2 path: eight pixels per vector. Its 16-bit unpacking and packing both work within
// each 128-bit half, so the pixels come back in their order.
#include "platform/sdl/present/scale_lanes.h"
#include "platform/sdl/present/scale_rows.h"

#include <immintrin.h>

namespace {

// Gives the shared row templates their AVX2 operations, and instantiates them as four row
// functions. Scaling by arbitrary weights runs across a row first and then blends two such rows
// down; the even path expands a row with its neighbour averages and then picks output pixels from
// it. Nothing is kept between calls, so everything passes through the caller's buffers. The
// processor must support AVX2 before any of these functions is called.
struct Avx2Lanes {
    using Vector = __m256i;
    static constexpr int Pixels = 8;
    // Two vectors' worth of pixels: each picked from, and the right one kept per lane.
    static constexpr int PickReach = 16;
    using Count = __m128i;

    static Vector Load(const std::uint32_t* at)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static void Store(std::uint32_t* at, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }
    static Vector LoadPixels16(const std::uint16_t* at)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    }
    // Indices count pixels, which the scale of 4 turns into byte offsets; none is checked against
    // the buffer's end.
    static Vector Gather(const std::uint32_t* base, const std::int32_t* index)
    {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index)), 4);
    }
    // Indices run from 0 to 15, and withinOneVector promises that all are below 8. The permute
    // reads only an index's low three bits, so 11 fetches lane 3 of both vectors, and the
    // comparison with 7 then keeps the one from the second.
    static Vector PickNear(const std::uint32_t* at, Vector index, bool withinOneVector)
    {
        const Vector fromFirst = _mm256_permutevar8x32_epi32(Load(at), index);
        if (withinOneVector)
            return fromFirst;
        const Vector fromSecond = _mm256_permutevar8x32_epi32(Load(at + 8), index);
        return _mm256_blendv_epi8(fromFirst, fromSecond, _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7)));
    }
    // The pixels of a, each followed by the pixel of b in the same lane.
    static void StoreInterleaved(std::uint32_t* at, Vector a, Vector b)
    {
        // Unpacking works per 128-bit half: low holds a0 b0 a1 b1 and a4 b4 a5 b5, high the pairs
        // 2, 3 and 6, 7. Joining the lower halves, then the upper ones, restores the order.
        const Vector low = _mm256_unpacklo_epi32(a, b);
        const Vector high = _mm256_unpackhi_epi32(a, b);
        Store(at, _mm256_permute2x128_si256(low, high, 0x20));
        Store(at + 8, _mm256_permute2x128_si256(low, high, 0x31));
    }
    static Vector Sub32(Vector a, Vector b) { return _mm256_sub_epi32(a, b); }
    static bool AllZero(Vector v) { return _mm256_testz_si256(v, v) != 0; }
    static Vector Splat16(std::uint16_t value) { return _mm256_set1_epi16(static_cast<short>(value)); }
    static Vector Splat32(std::uint32_t value) { return _mm256_set1_epi32(static_cast<int>(value)); }
    static Vector WidenLow(Vector v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static Vector WidenHigh(Vector v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static Vector Pack(Vector low, Vector high) { return _mm256_packus_epi16(low, high); }
    static Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Sub16(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static Vector Mul16(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    // The shift must be logical: a weighted sum reaches 255 * 256 + 128 = 65408, which a signed
    // shift would take as negative.
    static Vector ShiftRight8(Vector v) { return _mm256_srli_epi16(v, 8); }
    static Count ShiftCount(int bits) { return _mm_cvtsi32_si128(bits); }
    static Vector ShiftLeft16(Vector v, Count bits) { return _mm256_sll_epi16(v, bits); }
    static Vector ShiftLeft32(Vector v, Count bits) { return _mm256_sll_epi32(v, bits); }
    // Unsigned, since a raised field can have its top bit set: five-bit 31 becomes 63488, and
    // times 264 its high half is 255.
    static Vector MulHigh16(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    // Rounds halves up, just as a blend of weight 128 does: 10 and 13 give 12 either way.
    static Vector Average(Vector a, Vector b) { return _mm256_avg_epu8(a, b); }
};

} // namespace

void ScaleAcrossAvx2(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                     const std::int32_t* second, const std::uint32_t* weight, int count)
{
    ScaleAcrossWith<Avx2Lanes>(out, wide, first, second, weight, count);
}

void BlendDownAvx2(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                   std::uint32_t weight, int count)
{
    BlendDownWith<Avx2Lanes>(out, upper, lower, weight, count);
}

// Pixel x lands at place 2x and its average with the next at 2x + 1, the numbering the pick plan
// is built on.
void ExpandRowAvx2(std::uint32_t* expanded, std::uint32_t* wide, const std::uint16_t* source, int width,
                   const PixelWidening& widening)
{
    ExpandRowWith<Avx2Lanes>(expanded, wide, source, width, widening);
}

void PickRowAvx2(std::uint32_t* out, const std::uint32_t* from, const PickPlan& plan, int count)
{
    PickRowWith<Avx2Lanes>(out, from, plan, count);
}
