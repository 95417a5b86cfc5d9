/*
 * Checks the conversion of 16-bit 5-6-5 pixels into three bytes each, from two sides. One test
 * takes every possible value and compares it with the pixel the window's own scaler code makes,
 * which settles the colours. The other converts small pictures with padded rows and compares them
 * with a formula written out here, which settles the addressing: where each row starts, how far it
 * goes, and that nothing else is written.
 */
#include "platform/sdl/convert.h"

#include "platform/screen/pixel_layout.h"
#include "platform/sdl/present/picture_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Each 5-6-5 field widened by repeating its top bits, the rule the window shows colours by.
std::uint32_t Widened(std::uint16_t pixel)
{
    const std::uint32_t red = pixel >> 11;
    const std::uint32_t green = (pixel >> 5) & 0x3F;
    const std::uint32_t blue = pixel & 0x1F;
    // Repeating the top bits makes the widest value reach 255: a red of 31 gives 248 | 7. A red of
    // 16 gives 128 | 4, which is 132, and 0 stays 0.
    return 0xFF000000u | (red << 3 | red >> 2) << 16 | (green << 2 | green >> 4) << 8 |
           (blue << 3 | blue >> 2);
}

// A screenshot holds the colours the window shows: every 16-bit value, as bytes red, green, blue.
TEST(ConvertRgb565ToRgb888, WidensEveryValueAsTheWindowShowsIt)
{
    std::vector<std::uint16_t> source(65536);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint16_t>(i);
    }
    std::vector<std::uint8_t> rgb(65536 * 3);
    // The picture is a single row, so there is no next row to find and both pitches can be 0.
    platform::ConvertRgb565ToRgb888(source.data(), 0, rgb.data(), 0, 65536, 1);
    // The window's pixels are made by the scaler's table, in SDL's XRGB8888 on X11.
    const platform::WindowFormat window;
    for (std::size_t i = 0; i < source.size(); ++i) {
        // The three bytes are put together as one number with full alpha, the form WindowPixel
        // gives, so one comparison covers all channels.
        const std::uint32_t bytes = 0xFF000000u | std::uint32_t{rgb[3 * i]} << 16 |
                                    std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        ASSERT_EQ(bytes, platform::WindowPixel(platform::WidenPixel(source[i], platform::Rgb565), window))
            << std::hex << "pixel 0x" << i;
    }
}

TEST(ConvertRgb565ToRgb888, KeepsToPitchesAndWidth)
{
    constexpr std::uint8_t Untouched = 0xA5;
    for (const int width : {1, 3, 640}) {
        constexpr int Height = 3;
        // The two strides are in different units, so the source's is doubled in the call, which
        // takes bytes. Both are longer than the row, so code that ignored them would read or write
        // the wrong place from the second row on.
        const int sourceStride = width + 5;         // in pixels
        const int destinationPitch = width * 3 + 2; // in bytes
        std::vector<std::uint16_t> source(static_cast<std::size_t>(sourceStride) * Height);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // The multiplication scatters the values, so that a pixel taken from the wrong column
            // or row is unlikely to match.
            source[i] = static_cast<std::uint16_t>(i * 2654435761u >> 9);
        }
        // One byte more than the rows need, to catch a write past the end of the last one.
        std::vector<std::uint8_t> destination(static_cast<std::size_t>(destinationPitch) * Height + 1,
                                              Untouched);
        platform::ConvertRgb565ToRgb888(source.data(), sourceStride * 2, destination.data(), destinationPitch,
                                        width, Height);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t expected =
                    Widened(source[static_cast<std::size_t>(y * sourceStride + x)]);
                const std::uint8_t* actual =
                    &destination[static_cast<std::size_t>(y * destinationPitch + 3 * x)];
                ASSERT_EQ(actual[0], (expected >> 16) & 0xFF) << "width " << width << " at " << x << "," << y;
                ASSERT_EQ(actual[1], (expected >> 8) & 0xFF) << "width " << width << " at " << x << "," << y;
                ASSERT_EQ(actual[2], expected & 0xFF) << "width " << width << " at " << x << "," << y;
            }
            // The bytes between the pixels and the next row must stay as they were: at width 3
            // these are bytes 9 and 10 of 11.
            for (int b = width * 3; b < destinationPitch; ++b) {
                ASSERT_EQ(destination[static_cast<std::size_t>(y * destinationPitch + b)], Untouched)
                    << "width " << width << ", padding byte " << b << " of row " << y;
            }
        }
        EXPECT_EQ(destination.back(), Untouched) << "width " << width;
    }
}

} // namespace
