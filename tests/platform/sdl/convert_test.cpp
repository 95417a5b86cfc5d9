/*
 * Checks the widening of 16-bit 5-6-5 pixels into 32-bit ARGB words and into 24-bit red, green,
 * blue bytes. The expected colour comes from written values or from a plain one-pixel function
 * here, and the RGB result is also held against the ARGB one for all 65536 values. Both converters
 * take a pointer and a pitch in bytes for the source, the same for the destination, then width and
 * height in pixels. Padded images filled with a marker show whether a row is read or written at
 * the wrong place.
 */
#include "platform/sdl/convert.h"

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
    // Repeating the top bits takes 0 to 0 and the highest value to 255, where a shift alone would
    // leave 31 at 248. For 0x8410 the fields are 16, 32 and 16, which become 0x84, 0x82 and 0x84
    // under an opaque alpha.
    return 0xFF000000u | (red << 3 | red >> 2) << 16 | (green << 2 | green >> 4) << 8 |
           (blue << 3 | blue >> 2);
}

TEST(ConvertRgb565ToArgb8888, WidensKnownColours)
{
    const struct {
        std::uint16_t pixel;
        std::uint32_t expected;
    } cases[] = {
        {0x0000, 0xFF000000}, {0xFFFF, 0xFFFFFFFF}, {0xF800, 0xFFFF0000}, {0x07E0, 0xFF00FF00},
        {0x001F, 0xFF0000FF}, {0x8410, 0xFF848284}, {0x0821, 0xFF080408}, {0xF81F, 0xFFFF00FF},
    };
    for (const auto& c : cases) {
        // Sixteen copies, so that the wide path and the one-pixel tail both see the colour.
        std::vector<std::uint16_t> source(17, c.pixel);
        std::vector<std::uint32_t> destination(17, 0);
        // One row of 17 pixels: 34 bytes at two a pixel, 68 at four.
        platform::ConvertRgb565ToArgb8888(source.data(), 34, destination.data(), 68, 17, 1);
        for (std::size_t x = 0; x < destination.size(); ++x) {
            ASSERT_EQ(destination[x], c.expected) << std::hex << "pixel 0x" << c.pixel << " at " << x;
        }
    }
}

// Every 16-bit value, in every lane position of the wide path.
TEST(ConvertRgb565ToArgb8888, WidensEveryValueInEveryLane)
{
    // Three more than there are values, so a start at offset 1 or 2 still has 65536 pixels to
    // read. The cast wraps the extra ones to 0, 1 and 2, so each start sees the full set of
    // values.
    std::vector<std::uint16_t> source(65536 + 3);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint16_t>(i);
    }
    for (int offset = 0; offset < 3; ++offset) {
        std::vector<std::uint32_t> destination(65536);
        // With one row there is no step to a next one, so the pitches can be 0.
        platform::ConvertRgb565ToArgb8888(source.data() + offset, 0, destination.data(), 0, 65536, 1);
        for (std::uint32_t i = 0; i < 65536; ++i) {
            // Wraps as the source does: index 65535 at offset 2 holds the value 1.
            const auto pixel = static_cast<std::uint16_t>(i + static_cast<std::uint32_t>(offset));
            ASSERT_EQ(destination[i], Widened(pixel)) << std::hex << "pixel 0x" << pixel;
        }
    }
}

// Rows are taken at their pitches, and nothing outside the rows is written.
TEST(ConvertRgb565ToArgb8888, KeepsToPitchesAndWidth)
{
    // Its top byte is 0xDE while a converted pixel has 0xFF there, so no colour can be mistaken
    // for it.
    constexpr std::uint32_t Untouched = 0xDEADBEEF;
    // Widths just below, at and just above 8 and 16 lead through the change from wide steps to
    // single pixels; 1 has nothing but the tail.
    for (const int width : {1, 7, 8, 9, 15, 16, 17, 640}) {
        constexpr int Height = 3;
        const int sourceStride = width + 5; // padded rows, in pixels
        const int destinationStride = width + 3;
        std::vector<std::uint16_t> source(static_cast<std::size_t>(sourceStride) * Height);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // Scatters the indexes over the 16-bit values, so that a pixel taken from a
            // neighbouring place or row is likely to show: index 0 gives 0 and index 1 gives
            // 0x1BBC.
            source[i] = static_cast<std::uint16_t>(i * 2654435761u >> 9);
        }
        // The one element past the last row's padding catches a write beyond the end.
        std::vector<std::uint32_t> destination(static_cast<std::size_t>(destinationStride) * Height + 1,
                                               Untouched);
        platform::ConvertRgb565ToArgb8888(source.data(), sourceStride * 2, destination.data(),
                                          destinationStride * 4, width, Height);
        for (int y = 0; y < Height; ++y) {
            // Runs over the whole stride, not just the width, so the padding of each row is
            // checked along with its pixels.
            for (int x = 0; x < destinationStride; ++x) {
                const std::uint32_t actual = destination[static_cast<std::size_t>(y * destinationStride + x)];
                const std::uint32_t expected =
                    x < width ? Widened(source[static_cast<std::size_t>(y * sourceStride + x)]) : Untouched;
                ASSERT_EQ(actual, expected) << "width " << width << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(destination.back(), Untouched) << "width " << width;
    }
}

} // namespace

namespace {

// A screenshot holds the colours the window shows: every 16-bit value, as bytes red, green, blue.
TEST(ConvertRgb565ToRgb888, WidensEveryValueAsTheWindowShowsIt)
{
    std::vector<std::uint16_t> source(65536);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint16_t>(i);
    }
    std::vector<std::uint32_t> shown(65536);
    platform::ConvertRgb565ToArgb8888(source.data(), 0, shown.data(), 0, 65536, 1);
    std::vector<std::uint8_t> rgb(65536 * 3);
    platform::ConvertRgb565ToRgb888(source.data(), 0, rgb.data(), 0, 65536, 1);
    for (std::size_t i = 0; i < source.size(); ++i) {
        // Puts the three bytes back into an ARGB word with full alpha, so that it compares
        // directly with the window's pixel: 0xF81F gives FF, 00, FF and so 0xFFFF00FF.
        const std::uint32_t bytes = 0xFF000000u | std::uint32_t{rgb[3 * i]} << 16 |
                                    std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        ASSERT_EQ(bytes, shown[i]) << std::hex << "pixel 0x" << i;
    }
}

TEST(ConvertRgb565ToRgb888, KeepsToPitchesAndWidth)
{
    constexpr std::uint8_t Untouched = 0xA5;
    for (const int width : {1, 3, 640}) {
        constexpr int Height = 3;
        const int sourceStride = width + 5;         // in pixels
        // Gives rows of 5, 11 and 1922 bytes, none a multiple of four, so a converter that rounded
        // its rows up would fail.
        const int destinationPitch = width * 3 + 2; // in bytes
        std::vector<std::uint16_t> source(static_cast<std::size_t>(sourceStride) * Height);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // The same scattering as in the ARGB test, for the same reason.
            source[i] = static_cast<std::uint16_t>(i * 2654435761u >> 9);
        }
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
            // Starts at the first byte after the last pixel: for width 3 these are bytes 9 and 10
            // of 11. A converter that wrote four bytes for a pixel would be caught here.
            for (int b = width * 3; b < destinationPitch; ++b) {
                ASSERT_EQ(destination[static_cast<std::size_t>(y * destinationPitch + b)], Untouched)
                    << "width " << width << ", padding byte " << b << " of row " << y;
            }
        }
        EXPECT_EQ(destination.back(), Untouched) << "width " << width;
    }
}

} // namespace
