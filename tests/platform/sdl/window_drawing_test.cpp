// The window's pixels as the SDL screen draws them, into surfaces of the test's own: no video
// driver is needed, and every pixel can be read back.
#include "platform/sdl/window_drawing.h"

#include "platform/gdi/font_8x16.h"
#include "tests/support/padded_pixels.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::PictureRect;
using platform::ScaleMode;
using platform::SurfaceChange;
using platform::WindowDrawing;

// The tests tell an untouched pixel from a drawn one by this value, so drawing must never produce
// it. The drawn colours expected below carry 0xFF in the top byte, this one 0xDE.
constexpr std::uint32_t Sentinel = 0xDEADBEEF;
// What the window shows for a notice's band and text, in SDL's XRGB8888.
constexpr std::uint32_t BandPixel = 0xFF181818;
constexpr std::uint32_t TextPixel = 0xFFFFFFFF;
// This is 29 characters, the same length the layout cases below use; at 1920x1080 they expect it
// whole, at factor 2.
const std::string ShotNotice = "lumiblend-20261231-120000.png";

// Owning the surface this way frees it even when a failed ASSERT returns from the test early.
// unique_ptr does not call the deleter for a null pointer, so a failed creation needs no special
// case.
struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

void Fill(SDL_Surface& surface, std::uint32_t value)
{
    // A null rectangle means the whole surface. The value is written as a raw pixel in the
    // surface's own layout, with no colour mapping, so At reads the very same number back.
    SDL_FillRect(&surface, nullptr, value);
}

// SDL's window surfaces are XRGB8888 on X11.
Surface MakeSurface(int width, int height)
{
    // The format has four bytes a pixel with the top one unused. The fill below replaces SDL's
    // initial contents, so a pixel the drawing skips stands out. Creation can fail and give null,
    // which callers must check before they dereference the result.
    Surface surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    if (surface != nullptr) {
        Fill(*surface, Sentinel);
    }
    return surface;
}

std::uint32_t At(const SDL_Surface& surface, int x, int y)
{
    // The pitch counts bytes, so it is divided by 4 to step in pixels, which makes this right for
    // 32-bit surfaces only. With a pitch of 1332, the pixel (5, 2) is at index 2 * 1332 / 4 + 5 =
    // 671. Coordinates are not checked.
    return static_cast<const std::uint32_t*>(
        surface.pixels)[static_cast<std::ptrdiff_t>(y) * surface.pitch / 4 + x];
}

bool Inside(const SDL_Rect& rect, int x, int y)
{
    // The right and bottom edges are exclusive: a rectangle at x 10 with width 5 holds columns 10
    // to 14. A rectangle of no width or height therefore holds nothing.
    return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

test_support::PaddedPixels RandomPicture()
{
    // The generator's seed is fixed, so each call yields the same picture and a failure can be
    // repeated. The cast keeps the low 16 bits of each number, so any 5-6-5 value may turn up.
    test_support::PaddedPixels picture(640, 480, platform::Rgb565, 5);
    std::mt19937 random(7);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            picture.At(x, y) = static_cast<std::uint16_t>(random());
    return picture;
}

TEST(WindowDrawing, OnceTheBarsAreDrawnWritesExactlyThePicturesRectangle)
{
    // The sizes cover windows wider than the picture's 4:3 (1920x1080), narrower than it
    // (1280x1024), smaller than the picture (333x250) and exactly its size.
    const struct {
        int width;
        int height;
        ScaleMode mode;
    } cases[] = {
        {1920, 1080, ScaleMode::Sharp}, {1920, 1080, ScaleMode::Integer}, {1920, 1080, ScaleMode::Smooth},
        {1280, 1024, ScaleMode::Sharp}, {800, 600, ScaleMode::Integer},   {333, 250, ScaleMode::Sharp},
        {640, 480, ScaleMode::Smooth},
    };
    const test_support::PaddedPixels picture = RandomPicture();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                     std::to_string(static_cast<int>(c.mode)));
        const Surface surface = MakeSurface(c.width, c.height);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        // One drawing object has to serve both calls, because it is what remembers that the bars
        // are already painted. A new object for the second call would report the whole window
        // changed again.
        WindowDrawing drawing(c.mode);
        const SurfaceChange first = drawing.Draw(*surface, picture.View(), "", false);
        ASSERT_EQ(first.error, "");
        EXPECT_TRUE(first.whole) << "the first drawing paints the bars";

        // Every later one writes the picture's place alone, so the bars are never redrawn.
        Fill(*surface, Sentinel);
        // The surface was overwritten without telling the drawing, so it still takes its bars for
        // painted. That makes each pixel it writes now visible against the sentinel.
        const SurfaceChange next = drawing.Draw(*surface, picture.View(), "", false);
        ASSERT_EQ(next.error, "");
        EXPECT_FALSE(next.whole);
        const PictureRect placed = platform::PlacePicture(640, 480, c.width, c.height, c.mode).rect;
        EXPECT_EQ(next.rect.x, placed.x);
        EXPECT_EQ(next.rect.y, placed.y);
        EXPECT_EQ(next.rect.w, placed.width);
        EXPECT_EQ(next.rect.h, placed.height);
        // Comparing the two truth values checks both directions at once: a pixel inside the
        // rectangle must have lost the sentinel, and one outside must still hold it. A gap in the
        // picture fails just as a stray write does.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(At(*surface, x, y) == Sentinel, !Inside(next.rect, x, y))
                    << "at (" << x << ", " << y << ")";
    }
}

TEST(WindowDrawing, TheNoticeIsDrawnOverTheWindowNeverIntoThePictureAndGoesWithoutTrace)
{
    const test_support::PaddedPixels picture = RandomPicture();
    // This is a copy made before any drawing, against which the picture is compared once the
    // notice has been shown.
    const test_support::PaddedPixels before = picture;
    const Surface surface = MakeSurface(1920, 1080);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    WindowDrawing drawing(ScaleMode::Sharp);
    ASSERT_EQ(drawing.Draw(*surface, picture.View(), "", false).error, "");

    // The same picture is drawn again with only the notice's text changed, so the difference in
    // the window comes from the notice alone.
    const SurfaceChange shown = drawing.Draw(*surface, picture.View(), ShotNotice, false);
    ASSERT_EQ(shown.error, "");
    // The picture, a screenshot's source, is as it was.
    EXPECT_TRUE(picture.Matches([&before](int x, int y) { return before.At(x, y); }));
    // The band is dark with white text, and within the part changed.
    const platform::NoticeLayout layout = platform::LayOutNotice(1920, 1080, ShotNotice.size());
    // The name must be laid out uncut, as a cut one would make the band checked below that of a
    // shorter text.
    ASSERT_EQ(layout.characters, ShotNotice.size());
    int band = 0;
    int text = 0;
    for (int y = layout.band.y; y < layout.band.y + layout.band.height; ++y)
        for (int x = layout.band.x; x < layout.band.x + layout.band.width; ++x) {
            const std::uint32_t pixel = At(*surface, x, y);
            // Each comparison adds 1 or 0, so the two counters end as the number of background and
            // of text pixels in the band.
            band += pixel == BandPixel;
            text += pixel == TextPixel;
            // Exactly two colours are allowed, so neither the picture shining through nor softened
            // glyph edges would pass.
            ASSERT_TRUE(pixel == BandPixel || pixel == TextPixel) << "at (" << x << ", " << y << ")";
            // The reported change has to cover the band. A caller that refreshes only the reported
            // rectangle would otherwise leave part of the notice off the screen.
            ASSERT_TRUE(shown.whole || Inside(shown.rect, x, y)) << "at (" << x << ", " << y << ")";
        }
    EXPECT_GT(text, 0);
    // Glyphs cover less than half of their band, so this fails if the two colours are swapped,
    // which the check of each pixel alone would let through.
    EXPECT_GT(band, text);

    // Taken away, the window is as if it had never been there.
    const SurfaceChange gone = drawing.Draw(*surface, picture.View(), "", false);
    ASSERT_EQ(gone.error, "");
    EXPECT_TRUE(gone.whole) << "the pixels under the band are drawn again";
    const Surface plain = MakeSurface(1920, 1080);
    ASSERT_NE(plain, nullptr);
    // The reference comes from a fresh drawing on a fresh surface that never had a notice.
    // Comparing the full window, bars included, catches remains of the band wherever it lay.
    WindowDrawing(ScaleMode::Sharp).Draw(*plain, picture.View(), "", true);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            ASSERT_EQ(At(*surface, x, y), At(*plain, x, y)) << "at (" << x << ", " << y << ")";
}

TEST(WindowDrawing, WithoutAPictureTheWholeWindowIsBlackUnderTheNotice)
{
    const Surface surface = MakeSurface(640, 480);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    WindowDrawing drawing(ScaleMode::Sharp);
    // An empty view stands for no picture. The surface starts out full of the sentinel, so the
    // black checked below must have been written by this call, even though there is no picture
    // rectangle to draw.
    const SurfaceChange change = drawing.Draw(*surface, {}, ShotNotice, false);
    ASSERT_EQ(change.error, "");
    EXPECT_TRUE(change.whole);
    const platform::NoticeLayout layout = platform::LayOutNotice(640, 480, ShotNotice.size());
    const SDL_Rect band{layout.band.x, layout.band.y, layout.band.width, layout.band.height};
    // The band's own pixels are skipped here, since their colours are checked in the test above.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (!Inside(band, x, y)) {
                ASSERT_EQ(At(*surface, x, y), 0xFF000000u) << "at (" << x << ", " << y << ")";
            }
}

TEST(WindowDrawing, RefusesPixelsItCannotDrawAndLeavesThemAlone)
{
    // One format is 16 bits wide and the other 32, so the size of a pixel alone must not decide:
    // ARGB2101010 fills four bytes but gives no colour a byte of its own.
    for (const Uint32 format : {SDL_PIXELFORMAT_RGB444, SDL_PIXELFORMAT_ARGB2101010}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        Surface surface(SDL_CreateRGBSurfaceWithFormat(0, 64, 48, SDL_BITSPERPIXEL(format), format));
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        // A value other than zero is filled in, so that a refusal which had already painted black
        // bars would show up in the comparison.
        SDL_FillRect(surface.get(), nullptr, 0x1234);
        // The copy takes pitch times height bytes, which includes any padding at the ends of rows.
        // For the 32-bit format that is 256 * 48 = 12288 bytes.
        const std::vector<std::uint8_t> before(static_cast<const std::uint8_t*>(surface->pixels),
                                               static_cast<const std::uint8_t*>(surface->pixels) +
                                                   surface->pitch * surface->h);
        const test_support::PaddedPixels picture = RandomPicture();
        const SurfaceChange change =
            WindowDrawing(ScaleMode::Sharp).Draw(*surface, picture.View(), ShotNotice, true);
        EXPECT_NE(change.error.find(SDL_GetPixelFormatName(format)), std::string::npos) << change.error;
        EXPECT_EQ(std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(surface->pixels),
                                            static_cast<const std::uint8_t*>(surface->pixels) +
                                                surface->pitch * surface->h),
                  before);
    }
}

TEST(LayOutNotice, TakesAWholeFactorOfTheHeightThatFitsTheWidthAndCutsOnlyWhereNoneDoes)
{
    // The factors expected at heights 480, 1080 and 2160 are 1, 2 and 4, which equal height / 480
    // rounded down. The width can lower them: in the 8x16 font 29 characters take 232 pixels at
    // factor 1 and 464 at factor 2, so a window 400 wide stays at 1.
    const struct {
        int width;
        int height;
        std::size_t length;
        int factor;
        std::size_t characters; // 0: no band
    } cases[] = {
        {640, 480, 29, 1, 29},   {1920, 1080, 29, 2, 29},
        {3840, 2160, 29, 4, 29}, {400, 2160, 29, 1, 29}, // too narrow for a larger factor
        {200, 480, 29, 1, 24},                           // too narrow even at the font's size: cut
        {1920, 1080, 0, 1, 0},                           // nothing to say
        {1920, 20, 29, 1, 0},                            // too low for one line
        {11, 480, 29, 1, 0},                             // too narrow for one character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                     std::to_string(c.length));
        const platform::NoticeLayout layout = platform::LayOutNotice(c.width, c.height, c.length);
        EXPECT_EQ(layout.characters, c.characters);
        // No characters means no band, so the rectangle must be the empty default. The factor has
        // no meaning then and is not compared, whatever the table gives.
        if (c.characters == 0) {
            EXPECT_EQ(layout.band, PictureRect{});
            continue;
        }
        EXPECT_EQ(layout.factor, c.factor);
        const PictureRect& band = layout.band;
        // These are lower limits because the band may be larger than its text, with a margin
        // around it.
        EXPECT_GE(band.width, static_cast<int>(c.characters) * platform::GlyphWidth * c.factor);
        EXPECT_GE(band.height, platform::GlyphHeight * c.factor);
        EXPECT_GE(band.x, 0);
        EXPECT_GE(band.y, 0);
        EXPECT_LE(band.x + band.width, c.width);
        EXPECT_LE(band.y + band.height, c.height);
        // An odd number of spare pixels cannot be split evenly, so the sides may differ by one,
        // such as 10 on the left and 11 on the right.
        EXPECT_LE(std::abs(band.x - (c.width - band.x - band.width)), 1) << "centred";
        EXPECT_GT(band.y, c.height / 2) << "near the bottom edge";
    }
}

// Which window pixels are scaled into, which take a straight copy, and what is said of the
// others: a desktop of 256 colours in the words a person knows it by.
TEST(DrawableFormat, ScalesIntoFourBytesCopiesInto16BitsAndNamesTheRest)
{
    const struct {
        Uint32 format;
        bool scaled, copied;
        const char* reason; // for neither
    } cases[] = {
        {SDL_PIXELFORMAT_RGB888, true, false, ""},
        {SDL_PIXELFORMAT_BGR888, true, false, ""},
        {SDL_PIXELFORMAT_ARGB8888, true, false, ""},
        {SDL_PIXELFORMAT_RGB565, false, true, ""},
        {SDL_PIXELFORMAT_RGB555, false, true, ""},
        {SDL_PIXELFORMAT_RGB444, false, false,
         "the window's pixels (SDL_PIXELFORMAT_RGB444) are neither four bytes with a byte to each colour nor "
         "5-6-5 or 5-5-5"},
        {SDL_PIXELFORMAT_ARGB2101010, false, false,
         "the window's pixels (SDL_PIXELFORMAT_ARGB2101010) are neither four bytes with a byte to each "
         "colour "
         "nor 5-6-5 or 5-5-5"},
        {SDL_PIXELFORMAT_INDEX8, false, false,
         "the desktop shows only 256 colours; Lumiblend needs 15-bit colour or more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetPixelFormatName(c.format));
        // SDL hands out a format that has to be released with SDL_FreeFormat. The checks in
        // between are EXPECTs, which carry on after a failure, so the release at the end of the
        // loop is still reached.
        SDL_PixelFormat* pixels = SDL_AllocFormat(c.format);
        ASSERT_NE(pixels, nullptr) << SDL_GetError();
        EXPECT_EQ(platform::DrawableFormat(*pixels).has_value(), c.scaled);
        EXPECT_EQ(platform::CopiedFormat(*pixels).has_value(), c.copied);
        // A reason is asked for only when a format can be neither scaled into nor copied into.
        if (!c.scaled && !c.copied) {
            EXPECT_EQ(platform::UndrawableReason(*pixels), c.reason);
        }
        SDL_FreeFormat(pixels);
    }
}

// A window of 16 or 15 bits a pixel shows the picture's own pixels, each the one under it in its
// place, in the window's layout, on black bars drawn once; later drawings write the place alone.
TEST(WindowDrawing, CopiesThePicturesOwnPixelsIntoA16Or15BitWindow)
{
    const struct {
        Uint32 format;
        ScaleMode mode;
        int width, height;
    } cases[] = {
        {SDL_PIXELFORMAT_RGB565, ScaleMode::Sharp, 1280, 1024},
        {SDL_PIXELFORMAT_RGB555, ScaleMode::Sharp, 1280, 1024},
        {SDL_PIXELFORMAT_RGB565, ScaleMode::Smooth, 1920, 1080},
        {SDL_PIXELFORMAT_RGB555, ScaleMode::Integer, 1920, 1080},
        {SDL_PIXELFORMAT_RGB565, ScaleMode::Sharp, 333, 250},
    };
    const test_support::PaddedPixels picture = RandomPicture();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SDL_GetPixelFormatName(c.format)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const Surface surface(SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 16, c.format));
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        const auto at = [&surface](int x, int y) {
            // The pitch is in bytes and a pixel takes two. SDL rounds rows up to a multiple of 4
            // bytes, so the window 333 wide has a pitch of 668 and rows 334 pixels apart; stepping
            // by the width would drift.
            return static_cast<const std::uint16_t*>(surface->pixels)[y * surface->pitch / 2 + x];
        };
        const bool to555 = c.format == SDL_PIXELFORMAT_RGB555;
        const PictureRect placed = platform::PlacePicture(640, 480, c.width, c.height, c.mode).rect;
        const SDL_Rect written{placed.x, placed.y, placed.width, placed.height};
        // The picture pixel under a window pixel of its place, in the window's layout.
        const auto copied = [&](int x, int y) {
            // Integer division picks the picture pixel that covers the window pixel, with no
            // blending even under Smooth. In a place 1280 wide, offset 3 takes column 3 * 640 /
            // 1280 = 1 and offset 1279 takes column 639.
            const std::uint16_t own =
                picture.At((x - placed.x) * 640 / placed.width, (y - placed.y) * 480 / placed.height);
            // Shifting by one moves red and the upper five bits of green into place; the mask
            // drops green's lowest bit, which would land in blue, and blue is added unshifted.
            // Pure green 0x07E0 becomes 0x03F0, then 0x03E0.
            return to555 ? static_cast<std::uint16_t>((own >> 1 & 0x7FE0) | (own & 0x1F)) : own;
        };
        WindowDrawing drawing(c.mode);
        ASSERT_EQ(drawing.Draw(*surface, picture.View(), "", false).error, "");
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(at(x, y), Inside(written, x, y) ? copied(x, y) : 0)
                    << "at (" << x << ", " << y << ")";
        // The random picture may contain this value, which does no harm here: pixels inside the
        // place are compared with their exact expected value, not merely with this one.
        constexpr std::uint16_t Untouched = 0xBEEF;
        std::fill_n(static_cast<std::uint16_t*>(surface->pixels), surface->pitch / 2 * c.height, Untouched);
        const SurfaceChange next = drawing.Draw(*surface, picture.View(), "", false);
        ASSERT_EQ(next.error, "");
        EXPECT_FALSE(next.whole);
        EXPECT_TRUE(SDL_RectEquals(&next.rect, &written));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(at(x, y), Inside(written, x, y) ? copied(x, y) : Untouched)
                    << "at (" << x << ", " << y << ")";
    }
}

} // namespace
