// The installed icon: at each size of the icon theme, the first sample picture's centred square
// in the top-left corner and the second's in the bottom-right.
#include "platform/bmp/bmp_reader.h"
#include "tests/packaging/read_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

platform::Picture ReadSample(const char* name)
{
    std::ifstream in(std::string(LUMIBLEND_SAMPLES) + "/" + name, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const std::optional<platform::Picture> picture = platform::ReadBmp(file).picture;
    EXPECT_TRUE(picture) << name;
    return picture ? *picture : platform::Picture{};
}

// The mean colour of a block of the picture, per channel.
std::array<int, 3> Mean(const platform::Picture& picture, int left, int top, int side)
{
    std::array<long, 3> sum{};
    for (int y = top; y < top + side; ++y) {
        for (int x = left; x < left + side; ++x) {
            const std::uint32_t pixel = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            for (int c = 0; c < 3; ++c)
                sum[c] += pixel >> (16 - 8 * c) & 0xFF;
        }
    }
    const long count = static_cast<long>(side) * side;
    return {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count),
            static_cast<int>(sum[2] / count)};
}

std::array<int, 3> Mean(const RgbPicture& picture, int left, int top, int side)
{
    std::array<long, 3> sum{};
    for (int y = top; y < top + side; ++y) {
        for (int x = left; x < left + side; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
            for (int c = 0; c < 3; ++c)
                sum[c] += picture.rgb[at + c];
        }
    }
    const long count = static_cast<long>(side) * side;
    return {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count),
            static_cast<int>(sum[2] / count)};
}

void ExpectClose(const std::array<int, 3>& actual, const std::array<int, 3>& expected,
                 const std::string& where)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(actual[c] - expected[c]), 2) << where << ", channel " << c;
}

TEST(Icons, ShowTheFirstSampleAboveTheDiagonalAndTheSecondBelow)
{
    const platform::Picture first = ReadSample("bmp1.bmp"), second = ReadSample("bmp2.bmp");
    ASSERT_EQ(first.width, 640);
    ASSERT_EQ(first.height, 480);
    ASSERT_EQ(second.width, 640);
    ASSERT_EQ(second.height, 480);
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::optional<RgbPicture> icon =
            ReadPng(std::string(LUMIBLEND_ICONS) + "/" + name + "/lumiblend.png");
        ASSERT_TRUE(icon) << name;
        ASSERT_EQ(icon->width, size);
        ASSERT_EQ(icon->height, size);
        // The squares are 480 pixels wide from column 80. A corner block of about a sixteenth of
        // the icon's side is a corner block of its picture, scaled: the same mean.
        const int corner = std::max(size / 16, 1);
        const int side = corner * 480 / size;
        ExpectClose(Mean(*icon, 0, 0, corner), Mean(first, 80, 0, side), name + " top left");
        ExpectClose(Mean(*icon, size - corner, size - corner, corner),
                    Mean(second, 560 - side, 480 - side, side), name + " bottom right");
    }
}

} // namespace
