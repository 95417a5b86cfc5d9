// The AVX-512BW path: thirty-two pixels per vector, the last pixels of a row under a mask.
#include "render/blend/blend_lanes.h"
#include "render/blend/blend_rows.h"

#include <immintrin.h>

namespace {

// Supplies the AVX-512BW operations from which BlendRowWith builds a row blend. Every weight takes
// the signed-difference form in BlendLanes, so the byte-pair operations are not needed. One vector
// fills a 64-byte cache line, and what remains of a row goes through LoadPart and StorePart with
// the same pixel count.
struct Avx512Lanes {
    using Vector = __m512i;
    static constexpr std::size_t Pixels = 32;
    static constexpr bool MasksPixels = true;
    static constexpr bool MultipliesBytePairs = false;

    static Vector Load(const unsigned char* at) { return _mm512_loadu_si512(at); }
    static void Store(unsigned char* at, Vector v) { _mm512_storeu_si512(at, v); }
    // Masked-off lanes are neither read nor written, so a row may end anywhere, even at the
    // end of mapped memory.
    static __mmask32 FirstPixels(std::size_t pixels)
    {
        // One bit per pixel from the lowest up: 3 pixels give binary 111. The 64-bit shift stays
        // defined even for 32.
        return static_cast<__mmask32>((std::uint64_t{1} << pixels) - 1);
    }
    static Vector LoadPart(const unsigned char* at, std::size_t pixels)
    {
        return _mm512_maskz_loadu_epi16(FirstPixels(pixels), at);
    }
    static void StorePart(unsigned char* at, Vector v, std::size_t pixels)
    {
        _mm512_mask_storeu_epi16(at, FirstPixels(pixels), v);
    }
    static Vector Splat(std::uint16_t value) { return _mm512_set1_epi16(static_cast<short>(value)); }
    static Vector And(Vector a, Vector b) { return _mm512_and_si512(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm512_add_epi16(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm512_sub_epi16(a, b); }
    static Vector MulLow(Vector a, Vector b) { return _mm512_mullo_epi16(a, b); }
    // Green's step: greens 10 and 20 at weight 8 give (-320 * 512) >> 16 = -3, and 20 - 3 = 17.
    static Vector MulHighSigned(Vector a, Vector b) { return _mm512_mulhi_epi16(a, b); }
    template <int Bits>
    static Vector ShiftLeft(Vector v)
    {
        return _mm512_slli_epi16(v, Bits);
    }
    template <int Bits>
    static Vector ShiftRight(Vector v)
    {
        return _mm512_srli_epi16(v, Bits);
    }
    template <int Bits>
    static Vector ShiftRightSigned(Vector v)
    {
        // Copies the sign down so that negative steps round towards minus infinity: -1 >> 5 stays
        // -1, as BlendPixel's floor needs.
        return _mm512_srai_epi16(v, Bits);
    }
};

} // namespace

void BlendRowAvx512(void* destination, const void* source, std::size_t count, int weight,
                    std::uint32_t channelMask)
{
    BlendRowWith<Avx512Lanes>(destination, source, count, weight, channelMask);
}
