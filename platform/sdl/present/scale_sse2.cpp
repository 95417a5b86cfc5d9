// The SSE2 path: four pixels per vector; its gather is four loads.
#include "platform/sdl/present/scale_lanes.h"
#include "platform/sdl/present/scale_rows.h"

#include <emmintrin.h>

namespace {

// Supplies the SSE2 operations from which the shared row templates build their across and down
// blends, and wraps both as ordinary functions for the path table. It has none of the shifts or
// interleaved stores that expanding and picking rows need, so only those two rows can be
// instantiated with it.
struct Sse2Lanes {
    using Vector = __m128i;
    static constexpr int Pixels = 4;
    // Zero drops the PickNear branch of SourcePixels at compile time, so every vector is gathered.
    static constexpr int PickReach = 0;

    static Vector Load(const std::uint32_t* at)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void Store(std::uint32_t* at, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
    static Vector Gather(const std::uint32_t* base, const std::int32_t* index)
    {
        // The intrinsic takes the highest lane first; index[0] must land in lane 0.
        return _mm_set_epi32(static_cast<int>(base[index[3]]), static_cast<int>(base[index[2]]),
                             static_cast<int>(base[index[1]]), static_cast<int>(base[index[0]]));
    }
    static bool AllZero(Vector v)
    {
        // Each zero byte compares to 0xFF, so all 16 mask bits are set only when the whole vector
        // is zero.
        return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
    }
    static Vector Splat16(std::uint16_t value) { return _mm_set1_epi16(static_cast<short>(value)); }
    static Vector Splat32(std::uint32_t value) { return _mm_set1_epi32(static_cast<int>(value)); }
    static Vector WidenLow(Vector v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static Vector WidenHigh(Vector v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static Vector Pack(Vector low, Vector high) { return _mm_packus_epi16(low, high); }
    static Vector Add16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector Sub16(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    static Vector Mul16(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
    // The shift must be logical: a sum of 255 * 256 + 128 = 65,408 has its top bit set and must
    // give 255.
    static Vector ShiftRight8(Vector v) { return _mm_srli_epi16(v, 8); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Average(Vector a, Vector b) { return _mm_avg_epu8(a, b); }
};

} // namespace

void ScaleAcrossSse2(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                     const std::int32_t* second, const std::uint32_t* weight, int count)
{
    // With count 10, two vectors cover eight pixels and the plain loop the last two.
    ScaleAcrossWith<Sse2Lanes>(out, wide, first, second, weight, count);
}

void BlendDownSse2(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                   std::uint32_t weight, int count)
{
    BlendDownWith<Sse2Lanes>(out, upper, lower, weight, count);
}
