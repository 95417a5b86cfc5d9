/*
 * Holds the widening of 16-bit screen pixels to 8-bit channels to known values, then packs widened
 * pixels again, in 5-6-5 and 5-5-5, and expects the same 16 bits back.
 */
#include "platform/screen/pixel_layout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::PackPixel;
using platform::Rgb555;
using platform::Rgb565;
using platform::Rgb8;
using platform::ScreenFormat;
using platform::WidenPixel;

TEST(PixelLayout, WideningRepeatsEachFieldsTopBits)
{
    struct Case {
        const char* what;
        std::uint16_t pixel;
        ScreenFormat format;
        Rgb8 expected;
    };
    // A 5-bit field repeats its top three bits below itself, a 6-bit one its top two: 10000
    // becomes 10000100, 0x84, and 100000 becomes 10000010, 0x82.
    const Case cases[] = {
        {"5-6-5 white stays white", 0xFFFF, Rgb565, {0xFF, 0xFF, 0xFF}},
        {"5-6-5 black", 0x0000, Rgb565, {0x00, 0x00, 0x00}},
        {"5-6-5 fields of 10000 and 100000", 0x8410, Rgb565, {0x84, 0x82, 0x84}},
        {"5-6-5 red alone", 0xF800, Rgb565, {0xFF, 0x00, 0x00}},
        {"5-5-5 white, the top bit unused", 0x7FFF, Rgb555, {0xFF, 0xFF, 0xFF}},
        {"5-5-5 ignores the top bit", 0x8000, Rgb555, {0x00, 0x00, 0x00}},
        {"5-5-5 green of 00001", 0x0020, Rgb555, {0x00, 0x08, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rgb8 widened = WidenPixel(c.pixel, c.format);
        EXPECT_EQ(widened.red, c.expected.red);
        EXPECT_EQ(widened.green, c.expected.green);
        EXPECT_EQ(widened.blue, c.expected.blue);
    }
}

TEST(PixelLayout, PackingKeepsTheTopBitsSoEveryWidenedPixelComesBack)
{
    // Low bits are cut, not rounded: 0x07 gives a blue of 0, though the nearest 5-bit level is 1.
    EXPECT_EQ(PackPixel({0x87, 0x83, 0x07}, Rgb565), 0x8400);
    EXPECT_EQ(PackPixel({0xFF, 0xFF, 0xFF}, Rgb555), 0x7FFF);
    for (const ScreenFormat& format : {Rgb565, Rgb555}) {
        const std::uint32_t used = format.redMask | format.greenMask | format.blueMask;
        // A 16-bit counter would wrap after 0xFFFF and never end the loop.
        for (std::uint32_t pixel = 0; pixel <= 0xFFFF; ++pixel) {
            // A bit outside the three fields is lost in widening, so such a pixel could not come
            // back.
            if ((pixel & ~used) != 0)
                continue;
            ASSERT_EQ(PackPixel(WidenPixel(pixel, format), format), pixel) << std::hex << pixel;
        }
    }
}

} // namespace
