// StretchBlt: colour conversion into both 16-bit layouts, scaling through the shared filter,
// the source rectangle, clipping at both ends, and what it refuses.
#include "tests/platform/gdi/gdi_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gdi_test;

namespace {

using StretchBltTest = GdiTest;

// The level must fit in 8 bits: 0xC0 gives 0xC0C0C0, while 0x100 would spill into the next
// channel.
constexpr std::uint32_t Grey(std::uint32_t level)
{
    return level << 16 | level << 8 | level;
}

struct ConversionCase {
    const char* layout;
    platform::ScreenFormat format;
    // One packed pixel per picture pixel, in the same order and already in the layout of this
    // case.
    std::vector<std::uint16_t> expected;
};

// Low bits that do not fit are dropped, never rounded up: 0xF7 keeps 0x1E of 5 bits.
TEST_F(StretchBltTest, ConvertsColoursByTruncationAtOneToOne)
{
    // The two dark and light mixed colours are where truncation shows. 0x0F1F3F in 5-6-5 keeps
    // 0x0F >> 3 = 1, 0x1F >> 2 = 7 and 0x3F >> 3 = 7, which pack to 0x08E7; in 5-5-5 green keeps
    // only 3, giving 0x0467.
    const std::vector<std::uint32_t> picture = {
        0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x0F1F3F, 0xF7FBF7, 0x808080,
    };
    const ConversionCase cases[] = {
        {"5-6-5", Rgb565, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x08E7, 0xF7DE, 0x8410}},
        {"5-5-5", Rgb555, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x0467, 0x7BFE, 0x4210}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.layout);
        SourceContext source(4, 2, picture);
        // One pixel larger on each side than the 4 x 2 copy, so a write past any edge of the
        // destination shows up as a changed border pixel.
        TestSurface surface(6, 4, c.format);
        // Declared after the surface so that it is destroyed first: the device context must not
        // outlive the pixels it draws on. Both are gone before TearDown counts what is still
        // alive.
        SurfaceContext target(surface);

        EXPECT_TRUE(StretchBlt(target.Dc(), 1, 1, 4, 2, source.Dc(), 0, 0, 4, 2, SRCCOPY));
        EXPECT_TRUE(surface.Matches([&](int x, int y) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
            // Surface (3, 2) is row 1, column 2 of the copy, so it is checked against expected[6].
            return inside ? c.expected[(y - 1) * 4 + (x - 1)] : TestSurface::Untouched;
        }));
    }
}

struct ScalingCase {
    const char* what;
    platform::ScreenFormat format;
    int sourceWidth;
    int sourceHeight;
    // 0x00RRGGBB pixels, top row first, sourceWidth * sourceHeight of them.
    std::vector<std::uint32_t> picture;
    int width;
    int height;
    std::vector<std::uint16_t> expected; // rows top first
};

// Enlarging blends the two nearest pixels (edges held), shrinking averages what each
// destination pixel covers; the levels are picked so every result is exact.
TEST_F(StretchBltTest, ScalesThroughTheFilter)
{
    // Enlarging 2 to 4 puts destination pixel centres at source positions -0.25, 0.25, 0.75 and
    // 1.25. The outer two are held at the edge pixels; the inner two give 0xC0 / 4 = 0x30 and 0xC0
    // * 3 / 4 = 0x90. Shrinking 2 x 2 to one pixel averages all four: 0x180 / 4 = 0x60. In 5-5-5
    // the red levels 0x30, 0x90 and 0xC0 lose three bits and become 6, 18 and 24.
    const ScalingCase cases[] = {
        {"enlarged across",
         Rgb565,
         2,
         1,
         {Grey(0), Grey(0xC0)},
         4,
         1,
         {To565(Grey(0)), To565(Grey(0x30)), To565(Grey(0x90)), To565(Grey(0xC0))}},
        {"enlarged down",
         Rgb565,
         1,
         2,
         {Grey(0), Grey(0xC0)},
         1,
         4,
         {To565(Grey(0)), To565(Grey(0x30)), To565(Grey(0x90)), To565(Grey(0xC0))}},
        {"shrunk across",
         Rgb565,
         4,
         1,
         {Grey(0), Grey(0x40), Grey(0x80), Grey(0xC0)},
         2,
         1,
         {To565(Grey(0x20)), To565(Grey(0xA0))}},
        {"shrunk both ways",
         Rgb565,
         2,
         2,
         {Grey(0), Grey(0x40), Grey(0x80), Grey(0xC0)},
         1,
         1,
         {To565(Grey(0x60))}},
        {"enlarged in 5-5-5",
         Rgb555,
         2,
         1,
         {0x000000, 0xC00000},
         4,
         1,
         {0x0000, 6 << 10, 18 << 10, 24 << 10}},
    };
    for (const ScalingCase& c : cases) {
        SCOPED_TRACE(c.what);
        SourceContext source(c.sourceWidth, c.sourceHeight, c.picture);
        // Leaves an untouched column on both sides and a row above, but none below, which is why
        // the check further down needs no lower bound on the row.
        TestSurface surface(c.width + 2, c.height + 1, c.format);
        SurfaceContext target(surface);

        EXPECT_TRUE(StretchBlt(target.Dc(), 1, 1, c.width, c.height, source.Dc(), 0, 0, c.sourceWidth,
                               c.sourceHeight, SRCCOPY));
        EXPECT_TRUE(surface.Matches([&](int x, int y) {
            const bool inside = x >= 1 && x <= c.width && y >= 1;
            return inside ? c.expected[(y - 1) * c.width + (x - 1)] : TestSurface::Untouched;
        }));
    }
}

struct SourceRectCase {
    const char* what;
    int x, y, width, height;             // source rectangle
    int destinationWidth;                // on a 4 x 2 surface, from (0, 0), 2 rows high
    std::vector<std::uint32_t> expected; // per surface pixel; 1 marks one left untouched
};

// Works as a marker because no picture colour or expected average here equals 0x000001; it is
// compared before conversion, as To565 would turn it into plain black.
constexpr std::uint32_t Left = 1;

// The picture is 4 x 2; only what lies inside both it and the source rectangle is copied, at
// the place and scale the whole rectangle would have had.
TEST_F(StretchBltTest, CopiesOnlyTheSourceRectangle)
{
    const std::vector<std::uint32_t> picture = {
        Grey(0x00), Grey(0x40), Grey(0x80), Grey(0xC0), Grey(0x10), Grey(0x50), Grey(0x90), Grey(0xD0),
    };
    // In the shrinking case the averages are (0x80 + 0xC0) / 2 = 0xA0 and (0x90 + 0xD0) / 2 =
    // 0xB0. In the enlarged case source column -1 would fill destination columns 0 and 1, so those
    // stay untouched, and column 0 fills 2 and 3. Column 3 stays at 0x00 rather than blending
    // towards 0x40, because picture column 1 lies outside the source rectangle.
    const SourceRectCase cases[] = {
        {"inner columns",
         1,
         0,
         2,
         2,
         2,
         {Grey(0x40), Grey(0x80), Left, Left, Grey(0x50), Grey(0x90), Left, Left}},
        {"lower row",
         0,
         1,
         4,
         1,
         4,
         {Grey(0x10), Grey(0x50), Grey(0x90), Grey(0xD0), Grey(0x10), Grey(0x50), Grey(0x90), Grey(0xD0)}},
        {"two columns shrunk to one, nothing from outside them",
         2,
         0,
         2,
         2,
         1,
         {Grey(0xA0), Left, Left, Left, Grey(0xB0), Left, Left, Left}},
        {"starting left of the picture",
         -2,
         0,
         4,
         2,
         4,
         {Left, Left, Grey(0x00), Grey(0x40), Left, Left, Grey(0x10), Grey(0x50)}},
        {"starting left of the picture, enlarged",
         -1,
         0,
         2,
         2,
         4,
         {Left, Left, Grey(0x00), Grey(0x00), Left, Left, Grey(0x10), Grey(0x10)}},
        {"ending below the picture",
         0,
         1,
         4,
         2,
         4,
         {Grey(0x10), Grey(0x50), Grey(0x90), Grey(0xD0), Left, Left, Left, Left}},
        {"wholly outside the picture", 4, 0, 2, 2, 4, {Left, Left, Left, Left, Left, Left, Left, Left}},
    };
    for (const SourceRectCase& c : cases) {
        SCOPED_TRACE(c.what);
        SourceContext source(4, 2, picture);
        TestSurface surface(4, 2, Rgb565);
        SurfaceContext target(surface);

        // Success is expected even when the source rectangle misses the picture entirely: having
        // nothing to copy is not a refusal.
        EXPECT_TRUE(StretchBlt(target.Dc(), 0, 0, c.destinationWidth, 2, source.Dc(), c.x, c.y, c.width,
                               c.height, SRCCOPY));
        EXPECT_TRUE(surface.Matches([&](int x, int y) {
            const std::uint32_t want = c.expected[y * 4 + x];
            return want == Left ? TestSurface::Untouched : To565(want);
        }));
    }
}

struct ClipCase {
    const char* what;
    int x, y, width, height; // destination rectangle on a 4 x 4 surface
};

TEST_F(StretchBltTest, ClipsToTheSurface)
{
    // A 3 x 3 picture; at 1:1 each surface pixel shows the picture pixel at its offset from
    // the destination's corner, and at 2:1 the enlargement's, whose exact values follow.
    std::vector<std::uint32_t> picture;
    for (std::uint32_t i = 0; i < 9; ++i)
        picture.push_back(Grey(i * 0x10));
    // The first case leaves only the picture's last two pixels visible, at surface (0, 0) and (1,
    // 0); the second only its first two, at (2, 3) and (3, 3). The third enlarges to 6 x 6 and
    // shows columns and rows 1 to 4, so clipping must not shift or rescale the picture.
    const ClipCase cases[] = {
        {"over the top-left corner", -1, -2, 3, 3},
        {"over the bottom-right corner", 2, 3, 3, 3},
        {"past every edge", -1, -1, 6, 6},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        SourceContext source(3, 3, picture);
        SourceContext reference(c.width, c.height,
                                std::vector<std::uint32_t>(std::size_t(c.width) * c.height));
        // What the whole destination rectangle would hold, drawn where nothing is clipped.
        ASSERT_TRUE(StretchBlt(reference.Dc(), 0, 0, c.width, c.height, source.Dc(), 0, 0, 3, 3, SRCCOPY));
        const std::vector<std::uint32_t> whole = BitmapPixels(reference.Bitmap());
        TestSurface surface(4, 4, Rgb565);
        SurfaceContext target(surface);

        EXPECT_TRUE(StretchBlt(target.Dc(), c.x, c.y, c.width, c.height, source.Dc(), 0, 0, 3, 3, SRCCOPY));
        EXPECT_TRUE(surface.Matches([&](int x, int y) {
            // Offset into the whole destination rectangle; it can fall outside it on either side,
            // so it is checked before it is used as an index.
            const int u = x - c.x;
            const int v = y - c.y;
            const bool inside = u >= 0 && u < c.width && v >= 0 && v < c.height;
            return inside ? To565(whole[std::size_t(v) * c.width + u]) : TestSurface::Untouched;
        }));
    }
}

TEST_F(StretchBltTest, CopiesOneToOneIntoADibSection)
{
    const std::vector<std::uint32_t> picture = {0x123456, 0x789ABC, 0xDEF012, 0x345678};
    SourceContext source(2, 2, picture);
    // A 32-bit destination, so colours must arrive with all their bits, and the extra left column
    // must keep its 0xEEEEEE.
    SourceContext destination(3, 2, std::vector<std::uint32_t>(6, 0xEEEEEE));

    EXPECT_TRUE(StretchBlt(destination.Dc(), 1, 0, 2, 2, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(BitmapPixels(destination.Bitmap()),
              (std::vector<std::uint32_t>{0xEEEEEE, 0x123456, 0x789ABC, 0xEEEEEE, 0xDEF012, 0x345678}));
}

TEST_F(StretchBltTest, CopyWithinOneBitmapReadsBeforeItWrites)
{
    SourceContext picture(4, 1, {0x010101, 0x020202, 0x030303, 0x040404});

    // The rectangles overlap by two pixels. Copying left to right in place would reread pixels
    // already overwritten and smear 0x010101 across the whole row.
    EXPECT_TRUE(StretchBlt(picture.Dc(), 1, 0, 3, 1, picture.Dc(), 0, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(BitmapPixels(picture.Bitmap()),
              (std::vector<std::uint32_t>{0x010101, 0x010101, 0x020202, 0x030303}));
}

struct RefusedCase {
    const char* what;
    int destinationWidth, destinationHeight, sourceWidth, sourceHeight;
    DWORD rop;
};

TEST_F(StretchBltTest, RefusesWhatItCannotDoAndDrawsNothing)
{
    // Each case spoils one argument of an otherwise acceptable 2 x 2 copy, so a refusal can only
    // come from that argument.
    const RefusedCase cases[] = {
        {"another raster operation", 2, 2, 2, 2, 0x00EE0086},
        {"no raster operation", 2, 2, 2, 2, 0},
        {"zero destination width", 0, 2, 2, 2, SRCCOPY},
        {"negative destination height (mirroring)", 2, -2, 2, 2, SRCCOPY},
        {"zero source height", 2, 2, 2, 0, SRCCOPY},
        {"negative source width", 2, 2, -2, 2, SRCCOPY},
    };
    SourceContext source(2, 2, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
    // Shared by all the refused calls, so the single check at the end catches a stray write from
    // any of them.
    TestSurface surface(4, 4, Rgb565);
    SurfaceContext target(surface);
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(StretchBlt(target.Dc(), 1, 1, c.destinationWidth, c.destinationHeight, source.Dc(), 0, 0,
                                c.sourceWidth, c.sourceHeight, c.rop));
    }
    // A surface's context is written, never read.
    TestSurface other(4, 4, Rgb565);
    SurfaceContext otherContext(other);
    EXPECT_FALSE(StretchBlt(target.Dc(), 0, 0, 2, 2, otherContext.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(surface.Matches([](int, int) { return TestSurface::Untouched; }));
}

} // namespace
