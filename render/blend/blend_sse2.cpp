// The SSE2 path: eight pixels per vector. Every x86-64 processor runs it.
#include "render/blend/blend_lanes.h"
#include "render/blend/blend_rows.h"

#include <emmintrin.h>

namespace {

// Gives the shared row template its SSE2 vector type and 16-bit lane operations; BlendRowSse2 only
// binds them to BlendRowWith, which walks the row.
struct Sse2Lanes {
    using Vector = __m128i;
    static constexpr std::size_t Pixels = 8;
    // Sends a row's last one to seven pixels through a stack buffer: of 35 pixels, 32 go as whole
    // vectors and 3 that way.
    static constexpr bool MasksPixels = false;
    static constexpr bool MultipliesBytePairs = false;

    static Vector Load(const unsigned char* at)
    {
        // The aligned load would fault on a row address that is not a multiple of 16.
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void Store(unsigned char* at, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
    static Vector Splat(std::uint16_t value) { return _mm_set1_epi16(static_cast<short>(value)); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    static Vector MulLow(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
    static Vector MulHighSigned(Vector a, Vector b) { return _mm_mulhi_epi16(a, b); }
    template <int Bits>
    static Vector ShiftLeft(Vector v)
    {
        return _mm_slli_epi16(v, Bits);
    }
    template <int Bits>
    static Vector ShiftRight(Vector v)
    {
        // Fills with zeros; copies of a set top bit would spill into bits 11 to 15, the 5-6-5 red
        // field.
        return _mm_srli_epi16(v, Bits);
    }
    template <int Bits>
    static Vector ShiftRightSigned(Vector v)
    {
        return _mm_srai_epi16(v, Bits);
    }
};

} // namespace

void BlendRowSse2(void* destination, const void* source, std::size_t count, int weight,
                  std::uint32_t channelMask)
{
    BlendRowWith<Sse2Lanes>(destination, source, count, weight, channelMask);
}
