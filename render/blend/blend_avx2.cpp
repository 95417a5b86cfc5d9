// The AVX2 path: sixteen pixels per vector.
#include "render/blend/blend_lanes.h"
#include "render/blend/blend_rows.h"

#include <immintrin.h>

namespace {

struct Avx2Lanes {
    using Vector = __m256i;
    static constexpr std::size_t Pixels = 16;
    static constexpr bool MasksPixels = false;

    static Vector Load(const unsigned char* at)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static void Store(unsigned char* at, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }
    static Vector Splat(std::uint16_t value) { return _mm256_set1_epi16(static_cast<short>(value)); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static Vector MulLow(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    static Vector MulHighSigned(Vector a, Vector b) { return _mm256_mulhi_epi16(a, b); }
    template <int Bits>
    static Vector ShiftLeft(Vector v)
    {
        return _mm256_slli_epi16(v, Bits);
    }
    template <int Bits>
    static Vector ShiftRight(Vector v)
    {
        return _mm256_srli_epi16(v, Bits);
    }
    template <int Bits>
    static Vector ShiftRightSigned(Vector v)
    {
        return _mm256_srai_epi16(v, Bits);
    }
};

} // namespace

void BlendRowAvx2(void* destination, const void* source, std::size_t count, int weight,
                  std::uint32_t channelMask)
{
    BlendRowWith<Avx2Lanes>(destination, source, count, weight, channelMask);
}
