#include "platform/sdl/convert.h"

#include "platform/screen/pixel_layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// The layout's own widening, the one every screen and tool uses.
std::uint32_t ToArgb8888(std::uint16_t pixel)
{
    const Rgb8 colour = WidenPixel(pixel, Rgb565);
    return 0xFF000000u | std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
}

void ConvertRow(const std::uint16_t* __restrict source, std::uint32_t* __restrict destination, int width)
{
    int x = 0;
#if defined(__SSE2__)
    // Eight pixels at a time in 16-bit lanes. A field moved to the top of its lane and
    // multiplied by 33 << 3 (five bits) or 65 << 2 (six bits), keeping the high half, is the
    // field with its top bits repeated below it: (f * 33) >> 2 is f << 3 | f >> 2.
    const __m128i redMask = _mm_set1_epi16(static_cast<short>(Rgb565.redMask));
    const __m128i greenMask = _mm_set1_epi16(static_cast<short>(Rgb565.greenMask));
    const __m128i fiveBits = _mm_set1_epi16(33 << 3);
    const __m128i sixBits = _mm_set1_epi16(65 << 2);
    const __m128i opaque = _mm_set1_epi16(static_cast<short>(0xFF00));
    for (; x + 8 <= width; x += 8) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        const __m128i red = _mm_mulhi_epu16(_mm_and_si128(pixels, redMask), fiveBits);
        const __m128i green = _mm_mulhi_epu16(_mm_slli_epi16(_mm_and_si128(pixels, greenMask), 5), sixBits);
        const __m128i blue = _mm_mulhi_epu16(_mm_slli_epi16(pixels, 11), fiveBits);
        // Little-endian 0xAARRGGBB is the bytes B, G, R, A: interleave the lanes BG with RA.
        const __m128i blueGreen = _mm_or_si128(blue, _mm_slli_epi16(green, 8));
        const __m128i redAlpha = _mm_or_si128(red, opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x),
                         _mm_unpacklo_epi16(blueGreen, redAlpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x + 4),
                         _mm_unpackhi_epi16(blueGreen, redAlpha));
    }
#endif
    for (; x < width; ++x) {
        destination[x] = ToArgb8888(source[x]);
    }
}

} // namespace

void ConvertRgb565ToRgb888(const std::uint16_t* source, std::ptrdiff_t sourcePitch, std::uint8_t* destination,
                           std::ptrdiff_t destinationPitch, int width, int height)
{
    // Once per screenshot, so the plain loop does.
    const auto* sourceRow = reinterpret_cast<const unsigned char*>(source);
    std::uint8_t* destinationRow = destination;
    for (int y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const std::uint16_t*>(sourceRow);
        for (int x = 0; x < width; ++x) {
            const Rgb8 colour = WidenPixel(pixels[x], Rgb565);
            destinationRow[3 * x] = colour.red;
            destinationRow[3 * x + 1] = colour.green;
            destinationRow[3 * x + 2] = colour.blue;
        }
        sourceRow += sourcePitch;
        destinationRow += destinationPitch;
    }
}

void ConvertRgb565ToArgb8888(const std::uint16_t* source, std::ptrdiff_t sourcePitch,
                             std::uint32_t* destination, std::ptrdiff_t destinationPitch, int width,
                             int height)
{
    const auto* sourceRow = reinterpret_cast<const unsigned char*>(source);
    auto* destinationRow = reinterpret_cast<unsigned char*>(destination);
    for (int y = 0; y < height; ++y) {
        ConvertRow(reinterpret_cast<const std::uint16_t*>(sourceRow),
                   reinterpret_cast<std::uint32_t*>(destinationRow), width);
        sourceRow += sourcePitch;
        destinationRow += destinationPitch;
    }
}

} // namespace platform
