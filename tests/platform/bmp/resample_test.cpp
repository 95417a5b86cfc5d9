/*
 * Tests for the picture scaler, which maps a rectangle of a source picture onto a target buffer of
 * any size, averaging along an axis that shrinks and blending neighbours along one that grows. A
 * table of small hand-worked pictures fixes exact results, and a slow floating-point copy of the
 * filter checks random pictures to within one level. Further tests cover pitches, flat colours,
 * huge rectangles and sizes that are not positive. The last test runs the remembering variant
 * through an ordered series of calls and compares it with the plain one. Target buffers start out
 * filled with Sentinel, so a pixel that was skipped or wrongly written shows up.
 */
#include "platform/bmp/resample.h"

#include "platform/bmp/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

using platform::PixelRect;
using platform::ResamplePicture;

namespace {

// Written where the filter must not write.
constexpr std::uint32_t Sentinel = 0xDEADBEEF;

// Rows top first, as 0x00RRGGBB: the pictures the reader makes and the filter scales.
using Image = platform::Picture;

// Grey levels, rows top first, as 0x00RRGGBB with the three channels equal.
Image Grey(int width, int height, std::vector<std::uint32_t> levels)
{
    // Levels must stay within 0 to 255: 200 (0xC8) becomes 0xC8C8C8, while a larger level would
    // carry into the next channel.
    for (std::uint32_t& level : levels) {
        level *= 0x010101;
    }
    return {width, height, std::move(levels)};
}

// Scales between tightly packed pictures, both pitches being equal to the widths. The target is
// filled with Sentinel first, so the returned pixels also reveal whether the filter wrote at all.
Image Scale(const Image& source, PixelRect rect, int width, int height)
{
    Image out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), Sentinel)};
    ResamplePicture(source.pixels.data(), source.width, source.height, source.width, rect, out.pixels.data(),
                    width, height, width);
    return out;
}

// One row of the table below. The size of expected is also the target size asked of the filter, so
// it is not stated separately.
struct ScaleCase {
    const char* what;
    Image source;
    PixelRect rect;
    Image expected;
};

const ScaleCase ScaleCases[] = {
    {"halving averages each pair", Grey(4, 1, {0, 100, 200, 50}), {0, 0, 4, 1}, Grey(2, 1, {50, 125})},
    {"3 to 2 takes the middle pixel half into each",
     Grey(3, 1, {0, 90, 180}),
     {0, 0, 3, 1},
     Grey(2, 1, {30, 150})},
    {"enlarging blends neighbours and holds the edges",
     Grey(2, 1, {0, 200}),
     {0, 0, 2, 1},
     Grey(4, 1, {0, 50, 150, 200})},
    {"halving rows", Grey(1, 4, {0, 100, 200, 50}), {0, 0, 1, 4}, Grey(1, 2, {50, 125})},
    {"doubling rows", Grey(1, 2, {0, 200}), {0, 0, 1, 2}, Grey(1, 4, {0, 50, 150, 200})},
    {"each axis on its own: columns averaged, rows blended",
     Grey(4, 2, {0, 0, 200, 200, 200, 200, 0, 0}),
     {0, 0, 4, 2},
     Grey(2, 4, {0, 200, 50, 150, 150, 50, 200, 0})},
    {"1:1 of part of the picture", Grey(4, 1, {10, 20, 30, 40}), {1, 0, 2, 1}, Grey(2, 1, {20, 30})},
    {"enlarging part of the picture blends only inside the rectangle",
     Grey(2, 1, {0, 200}),
     {1, 0, 1, 1},
     Grey(3, 1, {200, 200, 200})},
    {"outside the picture is black", Grey(2, 1, {100, 200}), {-2, 0, 4, 1}, Grey(4, 1, {0, 0, 100, 200})},
    {"outside the picture counts as black in an average",
     Grey(1, 1, {200}),
     {-1, 0, 2, 1},
     Grey(1, 1, {100})},
    {"a rectangle around the picture",
     Grey(2, 2, {200, 200, 200, 200}),
     {-2, -2, 4, 4},
     Grey(2, 2, {0, 0, 0, 200})},
    {"a rectangle beside the picture",
     Grey(2, 2, {200, 200, 200, 200}),
     {2, 0, 2, 2},
     Grey(2, 2, {0, 0, 0, 0})},
    {"1:1 below the picture", Grey(2, 1, {100, 200}), {0, 0, 2, 2}, Grey(2, 2, {100, 200, 0, 0})},
};

TEST(ResamplePicture, GivesTheExpectedPixelsOnSmallPictures)
{
    for (const ScaleCase& c : ScaleCases) {
        const Image out = Scale(c.source, c.rect, c.expected.width, c.expected.height);
        EXPECT_EQ(out.pixels, c.expected.pixels) << c.what;
    }
}

// The filter's definition in floating point, one destination pixel at a time: the weight of
// source pixel i for destination pixel j along an axis.
double Weight(int i, int j, int length, int count)
{
    // Source pixels per destination pixel; i and j both count from the start of the rectangle, not
    // of the picture.
    const double scale = static_cast<double>(length) / count;
    // Equal lengths take this branch too: scale is 1, so pixel i overlaps only j == i, with weight
    // 1, and the result is a plain copy.
    if (length >= count) {
        const double overlap =
            std::min(i + 1.0, (j + 1) * scale) - std::max(static_cast<double>(i), j * scale);
        // The overlap is negative when the two spans do not touch, hence the floor at 0. Dividing
        // by scale makes the weights for one j add up to 1: with length 3 and count 2, j = 0 gets
        // 1/1.5 from pixel 0 and 0.5/1.5 from pixel 1.
        return std::max(overlap, 0.0) / scale;
    }
    // Clamping keeps the centre between the first and last source pixel, so edges are held and
    // nothing beyond the rectangle is blended in. With length 2 and count 4, j = 1 gives 0.25:
    // weights 0.75 and 0.25.
    const double centre = std::clamp((j + 0.5) * scale - 0.5, 0.0, length - 1.0);
    // The centre is not negative after the clamp, so the cast rounds down. At the last pixel the
    // fraction is 0, and the missing neighbour gets no weight.
    const int below = static_cast<int>(centre);
    const double fraction = centre - below;
    return i == below ? 1 - fraction : i == below + 1 ? fraction : 0;
}

// Recomputes each target channel as a sum over the whole rectangle, each pixel weighted by the
// product of its column and row weights, and compares that with the filter's integer result.
TEST(ResamplePicture, AgreesWithTheFilterInFloatingPointWithinOne)
{
    struct Case {
        int width, height;
        PixelRect rect;
        int toWidth, toHeight;
    };
    // The cases shrink both axes, enlarge both, or do one of each (9x7 to 5x13), and three
    // rectangles stick out of the picture on different sides.
    const Case cases[] = {
        {9, 7, {0, 0, 9, 7}, 4, 3},       {9, 7, {0, 0, 9, 7}, 20, 17}, {9, 7, {0, 0, 9, 7}, 5, 13},
        {9, 7, {-3, 2, 11, 9}, 7, 4},     {9, 7, {4, -2, 3, 5}, 8, 9},  {9, 7, {6, 5, 5, 4}, 12, 9},
        {40, 30, {0, 0, 40, 30}, 32, 24},
    };
    // The fixed seed gives the same pictures on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        Image source{c.width, c.height,
                     std::vector<std::uint32_t>(static_cast<std::size_t>(c.width * c.height))};
        for (std::uint32_t& p : source.pixels) {
            p = random() & 0xFFFFFF;
        }
        const Image out = Scale(source, c.rect, c.toWidth, c.toHeight);
        for (int y = 0; y < c.toHeight; ++y) {
            for (int x = 0; x < c.toWidth; ++x) {
                for (int shift : {0, 8, 16}) {
                    double sum = 0;
                    for (int i = 0; i < c.rect.width; ++i) {
                        for (int k = 0; k < c.rect.height; ++k) {
                            const int sx = c.rect.x + i;
                            const int sy = c.rect.y + k;
                            // A pixel outside the picture adds nothing, yet the other weights are
                            // not scaled up to make good its share, so it counts as black.
                            if (sx >= 0 && sx < c.width && sy >= 0 && sy < c.height) {
                                sum += Weight(i, x, c.rect.width, c.toWidth) *
                                       Weight(k, y, c.rect.height, c.toHeight) *
                                       (source.pixels[static_cast<std::size_t>(sy * c.width + sx)] >> shift &
                                        0xFF);
                            }
                        }
                    }
                    const int got = static_cast<int>(
                        out.pixels[static_cast<std::size_t>(y * c.toWidth + x)] >> shift & 0xFF);
                    // One level of tolerance leaves room for the filter's rounding to whole
                    // levels, since sum is not rounded here.
                    ASSERT_NEAR(got, sum, 1.0)
                        << c.width << "x" << c.height << " to " << c.toWidth << "x" << c.toHeight << " at ("
                        << x << ", " << y << "), shift " << shift;
                }
                // The top byte stays zero, which also proves the pixel was written: Sentinel has
                // 0xDE there.
                ASSERT_EQ(out.pixels[static_cast<std::size_t>(y * c.toWidth + x)] >> 24, 0u);
            }
        }
    }
}

TEST(ResamplePicture, KeepsChannelsApartAndRoundsHalfUp)
{
    // Red and blue side by side halve to 127.5 each, which rounds to 128.
    const Image source{2, 1, {0xFF0000, 0x0000FF}};
    // Green must stay 0, so a carry or leak from blue or red into its neighbour would show.
    EXPECT_EQ(Scale(source, {0, 0, 2, 1}, 1, 1).pixels[0], 0x800080u);
}

TEST(ResamplePicture, CopiesExactlyAtOneToOneAtAnyPitch)
{
    // A 7x5 picture inside rows of 9, into rows of 10: every pixel copied, the padding of
    // both left alone.
    std::mt19937 random(5);
    std::vector<std::uint32_t> source(9 * 5);
    for (std::uint32_t& p : source) {
        p = random() & 0xFFFFFF;
    }
    std::vector<std::uint32_t> destination(10 * 5, Sentinel);
    // Pitches are counted in pixels: 9 for the source and 10 for the target.
    ResamplePicture(source.data(), 7, 5, 9, {0, 0, 7, 5}, destination.data(), 7, 5, 10);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Source pixels have a zero top byte, so none can be mistaken for Sentinel.
            EXPECT_EQ(destination[static_cast<std::size_t>(y * 10 + x)],
                      x < 7 ? source[static_cast<std::size_t>(y * 9 + x)] : Sentinel)
                << "(" << x << ", " << y << ")";
        }
    }
}

// Compares exactly, with no tolerance: if the weights of a target pixel added up to slightly more
// or less than one, a channel could drift by a level.
TEST(ResamplePicture, KeepsAFlatColourFlatAtAnyRatio)
{
    struct Ratio {
        int fromWidth, fromHeight, toWidth, toHeight;
    };
    const Ratio ratios[] = {{5, 5, 3, 3},     {3, 3, 7, 5},        {7, 3, 2, 11},       {800, 600, 640, 480},
                            {1, 1, 640, 480}, {2000, 3, 640, 480}, {3, 2000, 640, 480}, {97, 89, 5, 3}};
    for (const Ratio& r : ratios) {
        const Image source{
            r.fromWidth, r.fromHeight,
            std::vector<std::uint32_t>(static_cast<std::size_t>(r.fromWidth * r.fromHeight), 0xFA141E)};
        const Image out = Scale(source, {0, 0, r.fromWidth, r.fromHeight}, r.toWidth, r.toHeight);
        for (std::size_t i = 0; i < out.pixels.size(); ++i) {
            ASSERT_EQ(out.pixels[i], 0xFA141Eu) << r.fromWidth << "x" << r.fromHeight << " to " << r.toWidth
                                                << "x" << r.toHeight << ", pixel " << i;
        }
    }
}

TEST(ResamplePicture, TakesAnyRectangleWithoutOverflow)
{
    // A rectangle two billion pixels wide and tall: the picture is a speck within one target
    // pixel, far too small to show, and the arithmetic must not wrap on the way.
    const Image source = Grey(2, 2, {200, 200, 200, 200});
    // The rectangle starts at -1073741824, so its right and bottom ends, at 1073741823, still fit
    // in an int. Each target pixel spans about 537 million source pixels per axis, and four pixels
    // of level 200 averaged over that area round to 0.
    const Image out = Scale(source, {INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX}, 4, 4);
    EXPECT_EQ(out.pixels, std::vector<std::uint32_t>(16, 0));
}

TEST(ResamplePicture, WritesNothingWhenASizeIsNotPositive)
{
    const Image source = Grey(2, 2, {1, 2, 3, 4});
    const PixelRect empties[] = {{0, 0, 0, 2}, {0, 0, 2, 0}, {0, 0, -2, 2}, {0, 0, 2, -2}};
    for (const PixelRect& rect : empties) {
        EXPECT_EQ(Scale(source, rect, 2, 2).pixels, std::vector<std::uint32_t>(4, Sentinel))
            << rect.width << "x" << rect.height;
    }
    // Called directly because Scale sizes its buffer from the target: width 0 would leave no pixel
    // to check, and height -1 would ask for an impossibly large vector.
    std::uint32_t untouched = Sentinel;
    ResamplePicture(source.pixels.data(), 2, 2, 2, {0, 0, 2, 2}, &untouched, 0, 1, 1);
    ResamplePicture(source.pixels.data(), 2, 2, 2, {0, 0, 2, 2}, &untouched, 1, -1, 1);
    EXPECT_EQ(untouched, Sentinel);
}

// A result kept from an earlier call must never stand in for another: every call, in the order
// of this table, gives what the filter itself gives, the padding between rows untouched.
TEST(ResamplePictureRemembering, GivesTheFiltersPixelsWhateverWasKeptBefore)
{
    std::mt19937 random(7);
    std::vector<std::uint32_t> first(6 * 4);
    std::generate(first.begin(), first.end(), [&] { return random() & 0xFFFFFF; });
    std::vector<std::uint32_t> changedInside = first;
    // Flips the lowest green bit at column 3, row 2, the smallest change a kept result has to
    // notice.
    changedInside[2 * 6 + 3] ^= 0x000100;
    std::vector<std::uint32_t> changedOutside = first;
    // Flips the lowest red bit of the top left pixel, which lies outside the rectangle {1, 1, 5,
    // 3} used with it.
    changedOutside[0] ^= 0x010000;
    std::vector<std::uint32_t> second(6 * 4);
    std::generate(second.begin(), second.end(), [&] { return random() & 0xFFFFFF; });

    struct Call {
        const char* what;
        // A reference, so the vectors above must outlive the table.
        const std::vector<std::uint32_t>& pixels;
        bool bottomUp; // rows read last first, as from a DIB section
        PixelRect rect;
        int width;
        int height;
    };
    // The order matters, as each call meets whatever the earlier ones left behind. Several rows
    // differ from the one before in a single respect, such as the reading direction, one pixel,
    // the size or the rectangle.
    const Call calls[] = {
        {"a first picture enlarged", first, false, {0, 0, 6, 4}, 13, 9},
        {"the same again", first, false, {0, 0, 6, 4}, 13, 9},
        {"the same pixels read bottom up", first, true, {0, 0, 6, 4}, 13, 9},
        {"one pixel changed inside the rectangle", changedInside, false, {0, 0, 6, 4}, 13, 9},
        {"the first picture back", first, false, {0, 0, 6, 4}, 13, 9},
        {"another size", first, false, {0, 0, 6, 4}, 9, 13},
        {"another rectangle", first, false, {1, 1, 5, 3}, 13, 9},
        {"a pixel changed outside that rectangle", changedOutside, false, {1, 1, 5, 3}, 13, 9},
        {"a rectangle reaching beyond the picture", first, false, {-2, -1, 8, 6}, 13, 9},
        {"a second picture", second, false, {0, 0, 6, 4}, 13, 9},
        {"a second picture shrunk", second, false, {0, 0, 6, 4}, 4, 3},
        {"the first picture once others pushed it out", first, false, {0, 0, 6, 4}, 13, 9},
        {"the first picture at 1:1", first, false, {0, 0, 6, 4}, 6, 4},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        // Bottom up, memory holds the last row first and the source pointer is at the top row.
        std::vector<std::uint32_t> memory = call.pixels;
        // Row 0 goes to offset 18 and row 3 to offset 0. The source pointer then starts at 18, and
        // a stride of -6 walks it back through 12 and 6 to 0.
        if (call.bottomUp) {
            for (int y = 0; y < 4; ++y)
                std::copy_n(call.pixels.begin() + y * 6, 6, memory.begin() + (3 - y) * 6);
        }
        const std::uint32_t* source = memory.data() + (call.bottomUp ? 3 * 6 : 0);
        const std::ptrdiff_t stride = call.bottomUp ? -6 : 6;
        // Always computed from the rows top first by the plain filter, which keeps nothing in this
        // test's sight, so a bottom-up call must match its top-down twin.
        const Image expected = Scale({6, 4, call.pixels}, call.rect, call.width, call.height);
        // Two pixels of padding at the end of each row.
        const int stridePadded = call.width + 2;
        std::vector<std::uint32_t> got(static_cast<std::size_t>(stridePadded * call.height), Sentinel);
        platform::ResamplePictureRemembering(source, 6, 4, stride, call.rect, got.data(), call.width,
                                             call.height, stridePadded);
        for (int y = 0; y < call.height; ++y) {
            const auto row = got.begin() + y * stridePadded;
            EXPECT_TRUE(std::equal(row, row + call.width, expected.pixels.begin() + y * call.width))
                << "row " << y;
            // Both padding pixels are checked after each row, the last one included.
            EXPECT_EQ(row[call.width], Sentinel);
            EXPECT_EQ(row[call.width + 1], Sentinel);
        }
    }
}

} // namespace
