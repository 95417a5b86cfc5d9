// The failure box's font, on the fonts this machine has: every Debian system has at least one
// (fontconfig depends on one), and none has a font for the last private-use code points.
#include "platform/sdl/box/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using platform::BoxFont;
using platform::FindFontCovering;
using platform::FontChoice;

constexpr std::u32string_view Latin = U"cannot load bmp1.bmp: OK";

// The search's answer is checked by a second route: the file it names is opened as a font, and
// that font is asked for each character in turn.
TEST(FindFontCovering, FindsAFontWithEveryCharacter)
{
    FontChoice choice;
    std::string error;
    ASSERT_TRUE(FindFontCovering(Latin, choice, error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(choice.file)) << choice.file;
    BoxFont font;
    ASSERT_TRUE(font.Open(choice, 24, error)) << error;
    for (const char32_t c : Latin) {
        EXPECT_TRUE(font.Has(c)) << "U+" << std::hex << static_cast<unsigned>(c) << " in " << choice.file;
    }
}

TEST(FindFontCovering, ControlCharactersNeedNoGlyph)
{
    FontChoice choice;
    std::string error;
    // A line feed, a tab, a carriage return and U+0001 have no picture of their own. If they
    // counted as characters to cover, a text of several lines could be refused for want of a font.
    EXPECT_TRUE(FindFontCovering(U"line one\nline\ttwo\r\x01", choice, error)) << error;
}

TEST(FindFontCovering, NamesTheCharactersNoFontHas)
{
    // Values no search would give, so that a write to the choice on the failing path shows in the
    // last two checks.
    FontChoice choice{"unchanged", 7};
    std::string error;
    // U+10FFFD stands here twice but counts once: three missing characters in the text, two in the
    // message, in the order they first appear. The letters of OK are covered and so are not named.
    EXPECT_FALSE(FindFontCovering(U"OK \U0010FFFD\U0010FFFC\U0010FFFD", choice, error));
    EXPECT_EQ(error, "no installed font has 2 of the text's characters (U+10FFFD, U+10FFFC)");
    EXPECT_EQ(choice.file, "unchanged");
    EXPECT_EQ(choice.index, 7);
}

TEST(FindFontCovering, SaysSoWhenThereAreNoFontsAtAll)
{
    // A configuration just created holds no fonts until some are added. It is passed in place of
    // the default one and stays the test's own, so it is destroyed here after the search.
    FcConfig* empty = FcConfigCreate();
    ASSERT_NE(empty, nullptr);
    FontChoice choice;
    std::string error;
    EXPECT_FALSE(FindFontCovering(U"OK", choice, error, empty));
    EXPECT_EQ(error, "fontconfig finds no fonts on this system");
    FcConfigDestroy(empty);
}

TEST(BoxFont, OpenSaysWhyAFontCannotBeUsed)
{
    BoxFont font;
    std::string error;
    // Only the part with the path is looked for, anywhere in the error, so the wording around it
    // is free to vary.
    EXPECT_FALSE(font.Open({"/nonexistent/font.ttf", 0}, 24, error));
    EXPECT_NE(error.find("cannot open the font '/nonexistent/font.ttf'"), std::string::npos) << error;
}

// Gives each test a font opened at 24 pixels that covers Latin. A fatal failure in SetUp keeps the
// test's body from running, so the tests can use the font without checking it.
class OpenFont : public testing::Test {
protected:
    void SetUp() override
    {
        FontChoice choice;
        std::string error;
        ASSERT_TRUE(FindFontCovering(Latin, choice, error)) << error;
        ASSERT_TRUE(font.Open(choice, 24, error)) << error;
    }

    BoxFont font;
};

TEST_F(OpenFont, MetricsFitTheSize)
{
    // Bounds rather than exact numbers, since the font depends on the machine: a line is between
    // one and two times the size of 24, and the ascent is over half the size but leaves room under
    // the baseline.
    EXPECT_GE(font.LineHeight(), 24);
    EXPECT_LE(font.LineHeight(), 48);
    EXPECT_GT(font.Ascent(), 12);
    EXPECT_LT(font.Ascent(), font.LineHeight());
    EXPECT_EQ(font.Measure(U""), 0);
    // Strictly less, so the font found must be proportional: in a fixed-width one both would
    // measure the same.
    EXPECT_LT(font.Measure(U"ii"), font.Measure(U"WW"));
    // A line measures as its parts do, give or take kerning and rounding.
    EXPECT_NEAR(font.Measure(U"load bmp1"), font.Measure(U"load ") + font.Measure(U"bmp1"), 3);
}

// Ink where each line's letters are, none on an empty line, none past the last line.
TEST_F(OpenFont, DrawsEachLineInItsOwnBand)
{
    const std::vector<std::u32string> lines{U"OK", U"", U"bmp1"};
    const int width = std::max(font.Measure(lines[0]), font.Measure(lines[2]));
    const platform::Coverage coverage = font.Draw(lines, width);
    ASSERT_EQ(coverage.width, width);
    ASSERT_EQ(coverage.height, 3 * font.LineHeight());
    ASSERT_EQ(coverage.alpha.size(), static_cast<std::size_t>(coverage.width * coverage.height));
    // Counts the pixels of one line's band that are more than half covered, so the faint edges of
    // smoothed letters do not count. The alpha bytes are packed row after row with no padding,
    // hence y * width + x.
    auto inkInBand = [&](int band) {
        int ink = 0;
        for (int y = band * font.LineHeight(); y < (band + 1) * font.LineHeight(); ++y) {
            for (int x = 0; x < coverage.width; ++x) {
                ink += coverage.alpha[static_cast<std::size_t>(y * coverage.width + x)] > 128 ? 1 : 0;
            }
        }
        return ink;
    };
    EXPECT_GT(inkInBand(0), 20);
    // The empty line still takes up its full height; without that, bmp1 would be drawn in this
    // band and the third would be blank.
    EXPECT_EQ(inkInBand(1), 0);
    EXPECT_GT(inkInBand(2), 20);
    // Full coverage somewhere: the strokes are solid, not a faint smear.
    EXPECT_NE(std::find(coverage.alpha.begin(), coverage.alpha.end(), 255), coverage.alpha.end());
}

TEST_F(OpenFont, CentredLinesHaveEqualMargins)
{
    // The 40 extra pixels should fall as about 20 on each side.
    const int width = font.Measure(U"OK") + 40;
    const platform::Coverage coverage = font.Draw({U"OK"}, width, true);
    // Both start outside the picture, so if no pixel has ink, right stays below left and the
    // assertion after the loops fails.
    int left = width;
    int right = -1;
    for (int y = 0; y < coverage.height; ++y) {
        for (int x = 0; x < coverage.width; ++x) {
            if (coverage.alpha[static_cast<std::size_t>(y * coverage.width + x)] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, left);
    // The last column is width - 1, so the right margin is width - 1 - right. A few pixels of
    // difference are allowed, because letters carry uneven blank space at their sides.
    EXPECT_NEAR(left, width - 1 - right, 4);
}

} // namespace
