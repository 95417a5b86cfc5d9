/*
 * Checks 16-bit cross-fade arithmetic, from one pixel up to a whole image. BlendPixel is compared
 * with fixed results and with BlendByChannel, a plain field-by-field reference; the image test
 * then uses BlendPixel as its own reference, so its result means little while the pixel tests
 * fail. A weight counts 32nds of the first picture and runs from 0 to 31: 0 gives the second
 * picture's colours, while 31 still mixes in 1/32 of them. The fade tests step a FadeState through
 * that same range.
 */
#include "render/blend/blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Green sits 16 bits above its place in the pixel, while red and blue stay where they are. This
// leaves at least five free bits above each field, room for a product with up to 32: green's 63 *
// 32 = 2016 fits the 11 bits from bit 21 up.
constexpr std::uint32_t Mask565 = 0x07E0F81F;
constexpr std::uint32_t Mask555 = 0x03E07C1F;

struct BlendCase {
    const char* layout;
    std::uint32_t mask;
    std::uint16_t picture1;
    std::uint16_t picture2;
    std::uint16_t expected[4]; // at weights 0, 1, 16, 31
};

// White over black at weight 16 in 5-6-5: 31 * 16 / 32 = 15 for red and blue and 63 * 16 / 32 = 31
// for green, packed as 0x7BEF. At weight 1 only a six-bit green survives the floor, 63 / 32 = 1
// against 31 / 32 = 0.
const BlendCase BlendCases[] = {
    {"565 white over black", Mask565, 0xFFFF, 0x0000, {0x0000, 0x0020, 0x7BEF, 0xF7BE}},
    {"565 black over white", Mask565, 0x0000, 0xFFFF, {0xFFFF, 0xF7BE, 0x7BEF, 0x0020}},
    {"565 red over blue", Mask565, 0xF800, 0x001F, {0x001F, 0x001E, 0x780F, 0xF000}},
    {"565 green over red", Mask565, 0x07E0, 0xF800, {0xF800, 0xF020, 0x7BE0, 0x07A0}},
    {"555 white over black", Mask555, 0x7FFF, 0x0000, {0x0000, 0x0000, 0x3DEF, 0x7BDE}},
    {"555 black over white", Mask555, 0x0000, 0x7FFF, {0x7FFF, 0x7BDE, 0x3DEF, 0x0000}},
    {"555 red over blue", Mask555, 0x7C00, 0x001F, {0x001F, 0x001E, 0x3C0F, 0x7800}},
    {"555 green over red", Mask555, 0x03E0, 0x7C00, {0x7C00, 0x7800, 0x3DE0, 0x03C0}},
    // Bit 15 is not a colour bit in 5-5-5: it plays no part and is cleared.
    {"555 bit 15 ignored", Mask555, 0xFFFF, 0x8000, {0x0000, 0x0000, 0x3DEF, 0x7BDE}},
    {"555 bit 15 alone", Mask555, 0x8000, 0x8000, {0x0000, 0x0000, 0x0000, 0x0000}},
};

TEST(BlendPixel, MatchesTheTablesOfBothLayouts)
{
    const int weights[] = {0, 1, 16, 31};
    for (const BlendCase& c : BlendCases) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(BlendPixel(c.picture1, c.picture2, weights[i], c.mask), c.expected[i])
                << c.layout << " at weight " << weights[i];
        }
    }
}

// Each field is floor((w*c1 + (32-w)*c2) / 32), computed here field by field.
std::uint16_t BlendByChannel(std::uint16_t p1, std::uint16_t p2, int w, bool is565)
{
    struct Field {
        int shift;
        int bits;
    };
    const Field fields565[] = {{0, 5}, {5, 6}, {11, 5}};
    const Field fields555[] = {{0, 5}, {5, 5}, {10, 5}};
    std::uint16_t result = 0;
    // Both arrays must keep the same length: only then is the conditional an array the loop can
    // range over.
    for (const Field& f : is565 ? fields565 : fields555) {
        const int limit = (1 << f.bits) - 1;
        const int c1 = (p1 >> f.shift) & limit;
        const int c2 = (p2 >> f.shift) & limit;
        // The products are added before the single division. Floored separately, equal fields
        // would darken: 31 with 31 at weight 1 gives (31 + 961) / 32 = 31, but 0 + 30 = 30 with
        // two divisions.
        result = static_cast<std::uint16_t>(result | ((w * c1 + (32 - w) * c2) / 32) << f.shift);
    }
    return result;
}

TEST(BlendPixel, EqualsThePerChannelFormulaOnRandomPixels)
{
    std::mt19937 random(7);
    for (int n = 0; n < 200000; ++n) {
        const auto p1 = static_cast<std::uint16_t>(random());
        const auto p2 = static_cast<std::uint16_t>(random());
        const int w = static_cast<int>(random() % 32);
        ASSERT_EQ(BlendPixel(p1, p2, w, Mask565), BlendByChannel(p1, p2, w, true));
        ASSERT_EQ(BlendPixel(p1, p2, w, Mask555), BlendByChannel(p1, p2, w, false));
    }
}

TEST(BlendPixel, EqualPixelsStayTheSameAtEveryWeight)
{
    for (int w = 0; w < 32; ++w) {
        // The counter is wider than a pixel because a 16-bit one would wrap before reaching
        // 0x10000 and the loop would not end.
        for (std::uint32_t p = 0; p < 0x10000; p += 97) {
            const auto pixel = static_cast<std::uint16_t>(p);
            ASSERT_EQ(BlendPixel(pixel, pixel, w, Mask565), pixel);
            ASSERT_EQ(BlendPixel(pixel, pixel, w, Mask555), pixel & 0x7FFF);
        }
    }
}

TEST(SelectChannelMask, ChoosesTheLayoutFromTheGreenField)
{
    // Bits below the green field do not matter, so 0x3FF counts as 0x3E0, but a stray bit above it
    // does: 0x10003E0 gets 0, the answer for neither layout.
    const struct {
        std::uint32_t green;
        std::uint32_t expected;
    } cases[] = {
        {0x3E0, Mask555}, {0x3FF, Mask555}, {0x7E0, Mask565}, {0x7FF, Mask565},
        {0xFF00, 0},      {0, 0},           {0x10003E0, 0},   {0x1F, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectChannelMask(c.green), c.expected) << std::hex << c.green;
}

TEST(AdvanceFade, RunsAWholeCycleOf64FramesWithEachEndUsedTwice)
{
    FadeState fade;
    std::vector<int> weights;
    bool passedTop = false;
    for (int frame = 0; frame < 64; ++frame) {
        // Recorded before the step, so weights[0] is the default state's weight and the turn at
        // the top shows as 31 at both index 31 and index 32.
        weights.push_back(fade.FadeWeight);
        AdvanceFade(fade);
        passedTop |= fade.FadeWeight == 31 && fade.FadeStep == -1;
    }
    EXPECT_TRUE(passedTop);
    EXPECT_EQ(fade.FadeWeight, 0);
    EXPECT_EQ(fade.FadeStep, 1);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(weights[i], i);
        EXPECT_EQ(weights[63 - i], i);
    }
}

TEST(AdvanceFade, TurnsAtBothEnds)
{
    FadeState top{31, 1};
    AdvanceFade(top);
    EXPECT_EQ(top.FadeWeight, 31);
    EXPECT_EQ(top.FadeStep, -1);
    FadeState bottom{0, -1};
    AdvanceFade(bottom);
    EXPECT_EQ(bottom.FadeWeight, 0);
    EXPECT_EQ(bottom.FadeStep, 1);
}

// Rows padded beyond 1280 bytes, with different pitches on the two sides, as display memory
// often has them.
TEST(BlendImages, BlendsEveryPixelAtTheLocksPitchAndLeavesThePaddingAlone)
{
    constexpr std::ptrdiff_t destinationPitch = 1280 + 64;
    constexpr std::ptrdiff_t sourcePitch = 1280 + 6;
    constexpr std::uint8_t Sentinel = 0xA5;
    std::vector<std::uint8_t> destination(destinationPitch * BlendHeight, Sentinel);
    std::vector<std::uint8_t> source(sourcePitch * BlendHeight + 2, Sentinel);
    std::mt19937 random(11);
    auto offset = [](std::ptrdiff_t pitch, int row, int column) { return pitch * row + 2 * column; };
    auto read = [](const std::vector<std::uint8_t>& bytes, std::ptrdiff_t at) {
        std::uint16_t pixel;
        std::memcpy(&pixel, bytes.data() + at, 2);
        return pixel;
    };
    for (int row = 0; row < BlendHeight; ++row) {
        for (int column = 0; column < BlendWidth; ++column) {
            // Neighbouring pixels differ by one, so a pixel taken from the wrong column or a
            // nearby row shows up. The cast keeps the low 16 bits: row 102, column 256 is 65536
            // and starts again at 0.
            const std::uint16_t p1 = static_cast<std::uint16_t>(row * 640 + column);
            const std::uint16_t p2 = static_cast<std::uint16_t>(random());
            std::memcpy(destination.data() + offset(destinationPitch, row, column), &p1, 2);
            std::memcpy(source.data() + offset(sourcePitch, row, column), &p2, 2);
        }
    }
    const std::vector<std::uint8_t> original = destination;
    const std::vector<std::uint8_t> sourceBefore = source;

    for (const std::uint32_t mask : {Mask565, Mask555}) {
        // The blend overwrites the first picture with its result, so the second mask needs the
        // untouched pixels back.
        destination = original;
        BlendImages(destination.data(), destinationPitch, source.data(), sourcePitch, 13, mask);
        EXPECT_EQ(source, sourceBefore);
        for (int row = 0; row < BlendHeight; ++row) {
            for (int column = 0; column < BlendWidth; ++column) {
                const std::uint16_t p1 = read(original, offset(destinationPitch, row, column));
                const std::uint16_t p2 = read(source, offset(sourcePitch, row, column));
                const std::uint16_t out = read(destination, offset(destinationPitch, row, column));
                ASSERT_EQ(out, BlendPixel(p1, p2, 13, mask)) << "row " << row << " column " << column;
            }
            for (std::ptrdiff_t pad = 1280; pad < destinationPitch; ++pad)
                ASSERT_EQ(destination[row * destinationPitch + pad], Sentinel) << "row " << row;
        }
    }
}

} // namespace
