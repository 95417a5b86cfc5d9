/*
 * Checks three steps that turn a message's bytes into lines for the box: decoding UTF-8 into code
 * points, wrapping them to a width, and cutting the lines to a number with an ellipsis. Each is
 * tested on its own. Wrapping and cutting take the measuring function as an argument, so a simple
 * rule replaces a font here and the results are the same on every machine. Lines are compared as
 * UTF-8, which keeps the expected values readable.
 */
#include "platform/sdl/box/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DecodeUtf8;
using platform::LimitLines;
using platform::WrapText;

// As a font would measure: 10 pixels a character, 20 for the wide ones of Chinese text.
int Measure(std::u32string_view line)
{
    int width = 0;
    for (const char32_t c : line) {
        // Full-width punctuation lies above the bound too, so 出错！ measures 60.
        width += c >= 0x2E80 ? 20 : 10;
    }
    return width;
}

// Encodes in one to three bytes, so it takes code points up to U+FFFF, and the lines tested here
// hold none higher. For example 出, U+51FA, becomes E5 87 BA.
std::vector<std::string> Utf8(const std::vector<std::u32string>& lines)
{
    std::vector<std::string> encoded;
    for (const std::u32string& line : lines) {
        std::string text;
        for (const char32_t c : line) {
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else if (c < 0x800) {
                text += static_cast<char>(0xC0 | c >> 6);
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                text += static_cast<char>(0xE0 | c >> 12);
                text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        encoded.push_back(text);
    }
    return encoded;
}

TEST(DecodeUtf8, TakesValidSequencesAndReplacesEachBadByte)
{
    // Each byte that is not part of a valid sequence becomes one U+FFFD, and decoding goes on at
    // the very next byte. So E5 88 before an x gives two replacements and keeps the x. The literal
    // with \x80 is split because a following b would be read as another hexadecimal digit.
    const struct {
        const char* name;
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"the program's message", "初始化DirectDraw过程中出错！", U"初始化DirectDraw过程中出错！"},
        {"two and four bytes", "\xC3\xA9\xF0\x9F\x98\x80", U"\u00E9\U0001F600"},
        {"a stray continuation byte",
         "a\x80"
         "b",
         U"a\uFFFDb"},
        {"an overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut short at the end", "ok\xE5\x88", U"ok\uFFFD\uFFFD"},
        {"cut short before ASCII", "\xE5\x88x", U"\uFFFD\uFFFDx"},
        {"the highest code point", "\xF4\x8F\xBF\xBD", U"\U0010FFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUtf8(c.bytes), c.expected);
    }
}

TEST(WrapText, BreaksWhereTheTextAllowsWithinTheWidth)
{
    // Widths follow from Measure. At 40, 出错 alone would fit, but ！ may not start a line, so 错
    // moves down with it. At 60, 说明（ would fit, but （ may not end a line. At 200, 初始化DirectDraw过程
    // fits exactly: 60 + 100 + 40.
    const struct {
        const char* name;
        std::u32string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"fits on one line", U"hello world", 110, {"hello world"}},
        {"breaks at the space, which goes", U"hello world", 60, {"hello", "world"}},
        {"no spaces at either end", U"  a   b  ", 10, {"a", "b"}},
        {"a word wider than the line in pieces", U"abcdefghij", 30, {"abc", "def", "ghi", "j"}},
        {"narrower than one character", U"ab", 5, {"a", "b"}},
        {"Chinese breaks between characters", U"初始化过程中", 60, {"初始化", "过程中"}},
        {"never before closing punctuation", U"出错！", 40, {"出", "错！"}},
        {"never after opening punctuation", U"说明（一）", 60, {"说明", "（一）"}},
        {"Latin words between Chinese stay whole",
         U"初始化DirectDraw过程中出错！",
         200,
         {"初始化DirectDraw过程", "中出错！"}},
        {"the program's message at 1280x1024 room",
         U"初始化DirectDraw过程中出错！",
         1000,
         {"初始化DirectDraw过程中出错！"}},
        {"line feeds of each kind", U"one\ntwo\r\nthree\rfour", 1000, {"one", "two", "three", "four"}},
        {"an empty line is kept", U"a\n\nb", 1000, {"a", "", "b"}},
        {"a last line feed adds no line", U"a\n", 1000, {"a"}},
        {"tabs are spaces, controls are left out",
         U"a\tb\x01"
         U"c\x7F",
         1000,
         {"a bc"}},
        {"an empty text is one empty line", U"", 1000, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::u32string> lines = WrapText(c.text, c.width, Measure);
        EXPECT_EQ(Utf8(lines), c.lines);
        for (const std::u32string& line : lines) {
            // A line of one character may be too wide, since it cannot be split further: at width
            // 5 both a and b get a line of 10.
            if (line.size() > 1) {
                EXPECT_LE(Measure(line), c.width);
            }
        }
    }
}

TEST(LimitLines, CutsWithAnEllipsisThatFits)
{
    // The width is 40 and the ellipsis takes 30, which leaves 10, one letter, on a cut line: bbbb
    // becomes b... in the second case. Where no line is dropped, no ellipsis is added, and a limit
    // of 0 counts as 1.
    const struct {
        const char* name;
        std::vector<std::u32string> lines;
        int maxLines;
        std::vector<std::string> expected;
    } cases[] = {
        {"all fit", {U"aaaa", U"bb", U"cccc"}, 3, {"aaaa", "bb", "cccc"}},
        {"the last kept line shortened for the ellipsis", {U"aaaa", U"bbbb", U"cc"}, 2, {"aaaa", "b..."}},
        {"a short last line keeps all of it", {U"aaaa", U"b", U"cc"}, 2, {"aaaa", "b..."}},
        {"no space before the ellipsis", {U"a bb", U"cc"}, 1, {"a..."}},
        {"at least one line", {U"aaaa", U"bb"}, 0, {"a..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // LimitLines changes the lines in place, so it works on a copy of the constant case.
        std::vector<std::u32string> lines = c.lines;
        LimitLines(lines, c.maxLines, 40, U"...", Measure);
        EXPECT_EQ(Utf8(lines), c.expected);
    }
}

} // namespace
