// Text: the font itself, TextOutA's pixels in the text colour over a transparent or opaque
// background, clipping at every edge, and the attributes' defaults and failures.
#include "tests/platform/gdi/gdi_fixtures.h"

#include "platform/gdi/font_8x16.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace gdi_test;
using platform::GlyphHeight;
using platform::GlyphOf;
using platform::GlyphWidth;

namespace {

using TextOut = GdiTest;

// What TextOutA must leave at (x, y): the glyph pixel of the cell there, or `background`.
std::uint16_t TextPixel(const std::string& text, std::int64_t left, std::int64_t top, int x, int y,
                        std::uint16_t ink, std::uint16_t background)
{
    // The differences are taken in 64 bits because an `int` could not hold them: at x = 0 with
    // left = -2147483648, u is 2147483648.
    const std::int64_t u = x - left;
    const std::int64_t v = y - top;
    const std::int64_t width = GlyphWidth * static_cast<std::int64_t>(text.size());
    // This range test has to precede the lookup below, since u and v index the string and the
    // glyph rows.
    if (u < 0 || v < 0 || v >= GlyphHeight || u >= width)
        return TestSurface::Untouched;
    const auto& glyph = GlyphOf(static_cast<unsigned char>(text[u / GlyphWidth]));
    // The highest bit of a row byte is its leftmost pixel. For u = 10 the character is text[1],
    // its column is 2 and the mask is 0x20.
    return glyph[v] & (0x80 >> (u % GlyphWidth)) ? ink : background;
}

TEST(Font, EveryPrintableCharacterHasItsOwnGlyph)
{
    // Glyphs are compared by content, so `insert` reports failure when two characters share the
    // same rows.
    std::set<platform::Glyph> seen;
    for (int c = 0x21; c <= 0x7E; ++c) {
        const platform::Glyph& glyph = GlyphOf(static_cast<unsigned char>(c));
        int ink = 0;
        for (std::uint8_t row : glyph)
            ink += std::popcount(row);
        EXPECT_GE(ink, 4) << "'" << char(c) << "' is all but empty";
        EXPECT_TRUE(seen.insert(glyph).second) << "'" << char(c) << "' repeats another glyph";
    }
    EXPECT_EQ(GlyphOf(' '), platform::Glyph{});
    // Characters without a glyph show as a box instead of vanishing.
    EXPECT_EQ(GlyphOf(0x01), GlyphOf(0x7F));
    EXPECT_EQ(GlyphOf(0xB0), GlyphOf(0x7F));
    // No printable character may look like the box, or a missing glyph could pass for a real one.
    EXPECT_FALSE(seen.contains(GlyphOf(0x7F)));
}

struct InkCase {
    const char* layout;
    platform::ScreenFormat format;
    std::uint16_t red;
    std::uint16_t white;
};

// Full red is 0x1F shifted by 11 in 5-6-5, giving 0xF800, and by 10 in 5-5-5, giving 0x7C00. White
// in 5-5-5 leaves the top bit clear.
const InkCase InkCases[] = {
    {"5-6-5", Rgb565, 0xF800, 0xFFFF},
    {"5-5-5", Rgb555, 0x7C00, 0x7FFF},
};

// As the frame-rate overlay draws: red, transparent, at (10, 10).
TEST_F(TextOut, DrawsOnlyGlyphPixelsInTheTextColourWhenTransparent)
{
    for (const InkCase& c : InkCases) {
        SCOPED_TRACE(c.layout);
        // Six cells of 8 by 16 at (10, 10) cover columns 10 to 57 and rows 10 to 25, which leaves
        // a margin on each side where stray pixels would show.
        TestSurface surface(64, 32, c.format);
        SurfaceContext dc(surface);
        SetBkMode(dc.Dc(), TRANSPARENT);
        // A COLORREF keeps red in its lowest byte, so this value is red and not blue.
        SetTextColor(dc.Dc(), 0x000000FF);

        const std::string text = "FPS:42";
        EXPECT_TRUE(TextOutA(dc.Dc(), 10, 10, text.c_str(), int(text.size())));
        EXPECT_TRUE(surface.Matches(
            [&](int x, int y) { return TextPixel(text, 10, 10, x, y, c.red, TestSurface::Untouched); }));
    }
}

TEST_F(TextOut, FillsTheCellsWithWhiteWhenOpaqueAsContextsStart)
{
    for (const InkCase& c : InkCases) {
        SCOPED_TRACE(c.layout);
        TestSurface surface(40, 20, c.format);
        SurfaceContext dc(surface);

        // Neither attribute is set beforehand, so black ink and opaque white come from the
        // context's defaults. The third character has no glyph of its own and must appear as the
        // box.
        EXPECT_TRUE(TextOutA(dc.Dc(), 2, 1, "Ag\x01", 3));
        EXPECT_TRUE(
            surface.Matches([&](int x, int y) { return TextPixel("Ag\x01", 2, 1, x, y, 0x0000, c.white); }));
    }
}

struct ClipCase {
    const char* what;
    int x, y;
};

TEST_F(TextOut, IsClippedAtEveryEdge)
{
    // The text is 40 by 16 and the surface 20 by 20. Starting at x = -26, column 0 shows column 2
    // of the fourth character, and the text ends at column 13. The last two cases would wrap into
    // view if the clipping arithmetic overflowed.
    const ClipCase cases[] = {
        {"off the top-left corner", -5, -9},
        {"off the bottom-right corner", 13, 10},
        {"starting far to the left", -8 * 3 - 2, 0},
        {"wholly above", 0, -16},
        {"wholly below", 0, 20},
        {"wholly to the right", 20, 0},
        {"at the far end of the coordinates", 2147483647, 2147483647},
        {"at the near end of the coordinates", -2147483647 - 1, -2147483647 - 1},
    };
    const std::string text = "W#@Mq";
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestSurface surface(20, 20, Rgb565);
        SurfaceContext dc(surface);

        // Text that is clipped away entirely still counts as success.
        EXPECT_TRUE(TextOutA(dc.Dc(), c.x, c.y, text.c_str(), int(text.size())));
        EXPECT_TRUE(
            surface.Matches([&](int x, int y) { return TextPixel(text, c.x, c.y, x, y, 0x0000, 0xFFFF); }));
    }
}

TEST_F(TextOut, DrawsIntoASelectedDibSection)
{
    SourceContext picture(8, 16, std::vector<std::uint32_t>(8 * 16, 0x010203));
    SetBkMode(picture.Dc(), TRANSPARENT);
    // RGB() puts red lowest and yields 0x563412, while the bitmap's pixels hold red highest. The
    // expected 0x123456 therefore shows that red and blue are exchanged on the way.
    SetTextColor(picture.Dc(), RGB(0x12, 0x34, 0x56));

    EXPECT_TRUE(TextOutA(picture.Dc(), 0, 0, "T", 1));
    const std::vector<std::uint32_t> pixels = BitmapPixels(picture.Bitmap());
    for (int y = 0; y < GlyphHeight; ++y)
        for (int x = 0; x < GlyphWidth; ++x)
            EXPECT_EQ(pixels[std::size_t(y) * 8 + x], GlyphOf('T')[y] & (0x80 >> x) ? 0x123456u : 0x010203u)
                << "at (" << x << ", " << y << ")";
}

TEST_F(TextOut, AttributesStartAsThePlatformsAndReportThePreviousValue)
{
    TestSurface surface(8, 8, Rgb565);
    SurfaceContext dc(surface);

    EXPECT_EQ(SetBkMode(dc.Dc(), TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc.Dc(), 3), 0) << "no such mode";
    EXPECT_EQ(SetBkMode(dc.Dc(), OPAQUE), TRANSPARENT) << "a refused mode changed the mode";
    EXPECT_EQ(SetTextColor(dc.Dc(), RGB(255, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc.Dc(), RGB(0, 0, 255)), RGB(255, 0, 0));
}

TEST_F(TextOut, RefusesABadStringAndDrawsNothing)
{
    TestSurface surface(16, 16, Rgb565);
    SurfaceContext dc(surface);

    EXPECT_FALSE(TextOutA(dc.Dc(), 0, 0, "abc", -1));
    EXPECT_FALSE(TextOutA(dc.Dc(), 0, 0, nullptr, 2));
    // An empty string succeeds even with a null pointer, because there is nothing to read. The
    // check below covers all three calls.
    EXPECT_TRUE(TextOutA(dc.Dc(), 0, 0, nullptr, 0));
    EXPECT_TRUE(surface.Matches([](int, int) { return TestSurface::Untouched; }));
}

} // namespace
