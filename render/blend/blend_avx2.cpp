// The AVX2 path: sixteen pixels per vector. Its byte unpacking and packing both work within each
// 128-bit half, so the pixels come back in their order.
#include "render/blend/blend_lanes.h"
#include "render/blend/blend_rows.h"

#include <immintrin.h>

namespace {

// Supplies the AVX2 operations from which BlendRowWith builds a row blend, in an unnamed namespace
// so that its instantiations stay in this file. At weights above 0 the top and bottom fields go
// through byte unpacking, MulAddBytePairs and PackUnsigned, and green through MulHigh; weight 0
// takes the signed-difference form. Full vectors are loaded and stored unaligned, since a row may
// start at any address.
struct Avx2Lanes {
    using Vector = __m256i;
    static constexpr std::size_t Pixels = 16;
    // Fewer than sixteen leftover pixels therefore pass through a stack buffer in LoadLast and
    // StoreLast.
    static constexpr bool MasksPixels = false;
    static constexpr bool MultipliesBytePairs = true;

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
    // Must be unsigned: at weight 31 green's multiplier is 31 << 11 = 63,488, which a signed
    // multiply would take as -2,048.
    static Vector MulHigh(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector UnpackLowBytes(Vector a, Vector b) { return _mm256_unpacklo_epi8(a, b); }
    static Vector UnpackHighBytes(Vector a, Vector b) { return _mm256_unpackhi_epi8(a, b); }
    // Unsigned bytes of the first times signed bytes of the second, each pair's sum in 16 bits.
    static Vector MulAddBytePairs(Vector bytes, Vector weights)
    {
        return _mm256_maddubs_epi16(bytes, weights);
    }
    // Saturates to 0..255, which changes nothing here: after the shift by 5 a lane holds at most
    // 248.
    static Vector PackUnsigned(Vector low, Vector high) { return _mm256_packus_epi16(low, high); }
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
