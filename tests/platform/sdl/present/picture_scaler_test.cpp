#include "platform/sdl/present/picture_scaler.h"

#include "platform/screen/pixel_layout.h"
#include "tests/support/padded_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <algorithm>
#include <array>
#include <functional>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::PictureRect;
using platform::Rgb8;
using platform::ScaleMode;
using platform::WindowFormat;

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;
constexpr std::uint32_t Sentinel = 0xDEADBEEF;

const char* NameOf(ScaleMode mode)
{
    switch (mode) {
    case ScaleMode::Sharp: return "sharp";
    case ScaleMode::Integer: return "integer";
    case ScaleMode::Smooth: return "smooth";
    }
    return "?";
}

// A picture of random pixels, the same on every run, so every blend meets unlike neighbours.
test_support::PaddedPixels RandomPicture(platform::ScreenFormat layout, unsigned seed)
{
    test_support::PaddedPixels picture(PictureWidth, PictureHeight, layout, 5);
    std::mt19937 random(seed);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            picture.At(x, y) = static_cast<std::uint16_t>(random());
    return picture;
}

// A window surface with spare pixels at the end of each row, all a value no scaling writes.
struct Window {
    Window(int width, int height)
        : width(width), height(height), stride(width + 3),
          pixels(static_cast<std::size_t>(stride) * height, Sentinel)
    {}
    platform::PixelView<std::uint32_t> View()
    {
        return {pixels.data(), std::ptrdiff_t{stride} * 4, width, height, {}};
    }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }

    int width, height, stride;
    std::vector<std::uint32_t> pixels;
};

// The scaling written straight from its definition, one output pixel at a time, across and
// then down, each blend rounded to 8 bits. Bilinear: each output pixel's centre sampled from the
// picture. Blocks (sharp and integer, at a whole factor): each picture pixel repeated `factor`
// times, and the pixels left over spread over the edges, an edge after pixel i holding
// round((i + 1) * leftOver / source) of them in all, each an even blend of the edge's two pixels.
class ReferenceScaling {
public:
    ReferenceScaling(const test_support::PaddedPixels& picture, const platform::ScreenFormat& layout,
                     int factor, bool blocks, const PictureRect& placed)
        : picture_(picture), layout_(layout), factor_(blocks ? factor : 0)
    {
        for (int x = 0; x < placed.width; ++x)
            across_.push_back(TapOf(PictureWidth, placed.width, x));
        for (int y = 0; y < placed.height; ++y)
            down_.push_back(TapOf(PictureHeight, placed.height, y));
    }

    Rgb8 At(int x, int y) const
    {
        const Tap across = across_[static_cast<std::size_t>(x)];
        const Tap down = down_[static_cast<std::size_t>(y)];
        const auto row = [&](int pictureY) {
            return Lerp(Pixel(across.pixel, pictureY), Pixel(across.pixel + 1, pictureY), across.weight);
        };
        return Lerp(row(down.pixel), row(down.pixel + 1), down.weight);
    }

private:
    struct Tap {
        int pixel;  // in the picture
        int weight; // of the next pixel, in 1/256
    };

    Tap TapOf(int sourceSize, int placedSize, int at) const
    {
        return factor_ > 0 ? BlockTapOf(sourceSize, placedSize, at)
                           : BilinearTapOf(sourceSize, placedSize, at);
    }

    Tap BlockTapOf(int sourceSize, int placedSize, int at) const
    {
        const int leftOver = placedSize - sourceSize * factor_;
        const auto blendsUpTo = [&](int edges) {
            return static_cast<int>(std::lround(static_cast<double>(edges) * leftOver / sourceSize + 1e-9));
        };
        int x = 0;
        for (int pixel = 0; pixel < sourceSize; ++pixel) {
            if (at < x + factor_)
                return {pixel, 0};
            x += factor_;
            const int blends = blendsUpTo(pixel + 1) - blendsUpTo(pixel);
            if (at < x + blends)
                return {pixel, pixel == sourceSize - 1 ? 0 : 128};
            x += blends;
        }
        return {sourceSize - 1, 0};
    }

    static Tap BilinearTapOf(int sourceSize, int placedSize, int at)
    {
        // (at + 1/2) * source / placed - 1/2, in units of 1/(2 * placed).
        const std::int64_t numerator = (2 * std::int64_t{at} + 1) * sourceSize - placedSize;
        const std::int64_t unit = 2 * std::int64_t{placedSize};
        if (numerator <= 0)
            return {0, 0};
        std::int64_t pixel = numerator / unit;
        std::int64_t weight = ((numerator - pixel * unit) * 256 + unit / 2) / unit;
        if (weight == 256) {
            ++pixel;
            weight = 0;
        }
        if (pixel >= sourceSize - 1)
            return {sourceSize - 1, 0};
        return {static_cast<int>(pixel), static_cast<int>(weight)};
    }

    Rgb8 Pixel(int x, int y) const
    {
        return platform::WidenPixel(
            picture_.At(std::min(x, PictureWidth - 1), std::min(y, PictureHeight - 1)), layout_);
    }

    static Rgb8 Lerp(Rgb8 a, Rgb8 b, int weight)
    {
        const auto channel = [weight](int p, int q) {
            return static_cast<std::uint8_t>((p * (256 - weight) + q * weight + 128) >> 8);
        };
        return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue)};
    }

    const test_support::PaddedPixels& picture_;
    platform::ScreenFormat layout_;
    int factor_;
    std::vector<Tap> across_;
    std::vector<Tap> down_;
};

struct SizeCase {
    int width, height;
    PictureRect sharp;   // sharp and smooth share the fit
    PictureRect integer; // the whole multiple, or the fit where there is none
};

const SizeCase Sizes[] = {
    {640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}},
    {1280, 1024, {0, 32, 1280, 960}, {0, 32, 1280, 960}},       // bars above and below
    {1920, 1080, {240, 0, 1440, 1080}, {320, 60, 1280, 960}},   // 2.25 times
    {3840, 2160, {480, 0, 2880, 2160}, {640, 120, 2560, 1920}}, // 4.5 times
    {1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}},
    {1001, 777, {0, 13, 1001, 751}, {180, 148, 640, 480}},
    {320, 200, {26, 0, 267, 200}, {26, 0, 267, 200}}, // smaller than the picture: fitted
};

const ScaleMode Modes[] = {ScaleMode::Sharp, ScaleMode::Integer, ScaleMode::Smooth};

std::string Hex(std::uint32_t pixel)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(8) << std::setfill('0') << pixel;
    return text.str();
}

// The first pixel of the window that is not what it should be, by its place.
::testing::AssertionResult WindowMatches(const Window& window, const PictureRect& placed,
                                         const std::function<std::uint32_t(int, int)>& inside,
                                         std::uint32_t outside)
{
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.stride; ++x) {
            const bool in =
                x >= placed.x && x < placed.x + placed.width && y >= placed.y && y < placed.y + placed.height;
            const std::uint32_t want = x >= window.width ? Sentinel : in ? inside(x, y) : outside;
            if (window.At(x, y) != want)
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "): " << Hex(window.At(x, y))
                       << " instead of " << Hex(want);
        }
    return ::testing::AssertionSuccess();
}

TEST(PictureScaler, EveryPathGivesTheReferencePixelsInExactlyThePlacedRectangle)
{
    const WindowFormat format;
    for (const platform::ScreenFormat& layout : {platform::Rgb565, platform::Rgb555}) {
        const test_support::PaddedPixels picture = RandomPicture(layout, layout.greenMask);
        for (const SizeCase& size : Sizes)
            for (const ScaleMode mode : Modes) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << NameOf(mode)
                                                << " green mask 0x" << std::hex << layout.greenMask);
                const platform::Placement placement =
                    platform::PlacePicture(PictureWidth, PictureHeight, size.width, size.height, mode);
                const PictureRect expected = mode == ScaleMode::Integer ? size.integer : size.sharp;
                ASSERT_EQ(placement.rect, expected);
                platform::PictureScaler scaler;
                ASSERT_TRUE(scaler.Prepare(
                    {PictureWidth, PictureHeight, layout, size.width, size.height, format, mode}));
                ASSERT_EQ(scaler.Placed(), expected);

                const bool blocks =
                    expected.width >= PictureWidth * placement.factor &&
                    (mode == ScaleMode::Integer || (mode == ScaleMode::Sharp && placement.factor >= 2));
                const ReferenceScaling reference(picture, layout, placement.factor, blocks, expected);
                std::vector<std::uint32_t> want(static_cast<std::size_t>(expected.width) * expected.height);
                for (int y = 0; y < expected.height; ++y)
                    for (int x = 0; x < expected.width; ++x)
                        want[static_cast<std::size_t>(y) * expected.width + x] =
                            platform::WindowPixel(reference.At(x, y), format);
                const auto inside = [&](int x, int y) {
                    return want[static_cast<std::size_t>(y - expected.y) * expected.width + (x - expected.x)];
                };
                for (const ScalePath& path : ScalePaths()) {
                    if (!path.Runnable)
                        continue;
                    SCOPED_TRACE(path.Name);
                    Window window(size.width, size.height);
                    ASSERT_TRUE(scaler.Scale(picture.View(), window.View(), path));
                    EXPECT_TRUE(WindowMatches(window, expected, inside, Sentinel));
                    ASSERT_TRUE(platform::DrawBars(window.View(), scaler.Placed(), format));
                    EXPECT_TRUE(WindowMatches(window, expected, inside, platform::WindowPixel({}, format)));
                }
            }
    }
}

TEST(PictureScaler, WritesEachChannelAtTheWindowFormatsShifts)
{
    // One colour everywhere: every scaling then gives it back exactly, in the window's order.
    test_support::PaddedPixels picture(PictureWidth, PictureHeight, platform::Rgb565);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            picture.At(x, y) = 0xF81F; // full red and blue, no green
    const struct {
        WindowFormat format;
        std::uint32_t magenta;
        std::uint32_t black;
    } cases[] = {
        {{4, 16, 8, 0}, 0xFFFF00FF, 0xFF000000},  // XRGB8888
        {{4, 0, 8, 16}, 0xFFFF00FF, 0xFF000000},  // XBGR8888: red and blue trade places
        {{4, 24, 16, 8}, 0xFF00FFFF, 0x000000FF}, // RGBX8888
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "red at " << c.format.redShift);
        platform::PictureScaler scaler;
        ASSERT_TRUE(scaler.Prepare(
            {PictureWidth, PictureHeight, platform::Rgb565, 1000, 700, c.format, ScaleMode::Sharp}));
        Window window(1000, 700);
        ASSERT_TRUE(scaler.Scale(picture.View(), window.View()));
        ASSERT_TRUE(platform::DrawBars(window.View(), scaler.Placed(), c.format));
        EXPECT_TRUE(WindowMatches(
            window, scaler.Placed(), [&](int, int) { return c.magenta; }, c.black));
    }
}

TEST(PictureScaler, RefusesWhatItCannotDrawAndLeavesTheWindowAlone)
{
    const platform::ScaleSetup good{PictureWidth, PictureHeight,   platform::Rgb565, 800, 600,
                                    {},           ScaleMode::Sharp};
    const WindowFormat refused[] = {{3, 16, 8, 0}, {4, 16, 16, 0}, {4, 12, 6, 0}, {2, 11, 5, 0}};
    for (const WindowFormat& format : refused) {
        platform::ScaleSetup setup = good;
        setup.windowFormat = format;
        EXPECT_FALSE(platform::CanDraw(format));
        platform::PictureScaler scaler;
        EXPECT_FALSE(scaler.Prepare(setup));
        EXPECT_FALSE(scaler.Prepared());
    }
    for (const auto& sizes :
         {std::array{0, 480, 800, 600}, std::array{640, 480, 800, -1}, std::array{640, 480, 1 << 16, 600}}) {
        platform::PictureScaler scaler;
        EXPECT_FALSE(
            scaler.Prepare({sizes[0], sizes[1], platform::Rgb565, sizes[2], sizes[3], {}, ScaleMode::Sharp}));
    }

    // A picture or window other than the one prepared for is not drawn at all.
    test_support::PaddedPixels picture(PictureWidth, PictureHeight, platform::Rgb565);
    test_support::PaddedPixels other555(PictureWidth, PictureHeight, platform::Rgb555);
    test_support::PaddedPixels smaller(320, 240, platform::Rgb565);
    platform::PictureScaler unprepared;
    Window window(800, 600);
    Window wrongWindow(801, 600);
    EXPECT_FALSE(unprepared.Scale(picture.View(), window.View()));
    platform::PictureScaler scaler;
    ASSERT_TRUE(scaler.Prepare(good));
    EXPECT_FALSE(scaler.Scale(other555.View(), window.View()));
    EXPECT_FALSE(scaler.Scale(smaller.View(), window.View()));
    EXPECT_FALSE(scaler.Scale(picture.View(), wrongWindow.View()));
    platform::PixelView<const std::uint16_t> offAlignment = picture.View();
    offAlignment.pitch += 1;
    EXPECT_FALSE(scaler.Scale(offAlignment, window.View()));
    for (const Window* w : {&window, &wrongWindow})
        for (const std::uint32_t pixel : w->pixels)
            ASSERT_EQ(pixel, Sentinel);
    EXPECT_FALSE(platform::DrawBars(window.View(), {700, 0, 200, 600}, WindowFormat{}));
}

// A picture of the 16-bit values in turn, shuffled: at 640x480 every value four times or more,
// each beside other neighbours.
test_support::PaddedPixels EveryValuePicture(int width, int height, platform::ScreenFormat layout)
{
    test_support::PaddedPixels picture(width, height, layout, 5);
    std::vector<std::uint16_t> values(static_cast<std::size_t>(width) * height);
    for (std::size_t at = 0; at < values.size(); ++at)
        values[at] = static_cast<std::uint16_t>(at);
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.At(x, y) = values[static_cast<std::size_t>(y) * width + x];
    return picture;
}

// Every path against the plain loop, pixel for pixel, where the paths take their own ways: the
// even blends of sharp blocks, whole multiples, 1:1 copies and halving, for the layouts a screen reports
// (and odd ones whose fields are 8, 4 and 1 bits wide), the window formats SDL offers, and
// pictures narrower than a vector or not a whole number of vectors wide.
TEST(PictureScaler, EveryPathGivesThePlainLoopsPixelsForEveryValueLayoutAndFormat)
{
    const struct {
        const char* name;
        platform::ScreenFormat layout;
    } layouts[] = {
        {"5-6-5", platform::Rgb565},
        {"5-5-5", platform::Rgb555},
        {"8-4-4", platform::FormatForGreenMask(0x00F0)},
        {"14-1-1", platform::FormatForGreenMask(0x0002)},
    };
    const WindowFormat formats[] = {{4, 16, 8, 0}, {4, 0, 8, 16}, {4, 24, 16, 8}};
    const struct {
        int pictureWidth, pictureHeight, windowWidth, windowHeight;
        ScaleMode mode;
    } sizes[] = {
        {640, 480, 1920, 1080, ScaleMode::Sharp},
        {640, 480, 3840, 2160, ScaleMode::Sharp},
        {640, 480, 2560, 1440, ScaleMode::Sharp},
        {640, 480, 1366, 768, ScaleMode::Sharp},
        {640, 480, 1920, 1080, ScaleMode::Integer},
        {640, 480, 640, 480, ScaleMode::Smooth},
        {7, 5, 100, 61, ScaleMode::Sharp},
        {37, 29, 211, 150, ScaleMode::Sharp},
        {37, 29, 99, 80, ScaleMode::Integer},
        // Halved, every blend is even and a run of pixels spreads over four times its width.
        {640, 480, 320, 240, ScaleMode::Smooth},
    };
    const ScalePath& plain = ScalePaths().back();
    for (const auto& layout : layouts)
        for (const WindowFormat& format : formats)
            for (const auto& size : sizes) {
                // The large windows once, in the format SDL gives by default.
                if (size.windowWidth > 2000 && !(format == WindowFormat{}))
                    continue;
                SCOPED_TRACE(testing::Message()
                             << layout.name << " red at " << format.redShift << ", " << size.pictureWidth
                             << "x" << size.pictureHeight << " into " << size.windowWidth << "x"
                             << size.windowHeight << " " << NameOf(size.mode));
                const test_support::PaddedPixels picture =
                    EveryValuePicture(size.pictureWidth, size.pictureHeight, layout.layout);
                platform::PictureScaler scaler;
                ASSERT_TRUE(scaler.Prepare({size.pictureWidth, size.pictureHeight, layout.layout,
                                            size.windowWidth, size.windowHeight, format, size.mode}));
                Window want(size.windowWidth, size.windowHeight);
                ASSERT_TRUE(scaler.Scale(picture.View(), want.View(), plain));
                for (const ScalePath& path : ScalePaths()) {
                    if (!path.Runnable || &path == &plain)
                        continue;
                    SCOPED_TRACE(path.Name);
                    Window window(size.windowWidth, size.windowHeight);
                    ASSERT_TRUE(scaler.Scale(picture.View(), window.View(), path));
                    EXPECT_TRUE(WindowMatches(
                        window, scaler.Placed(), [&](int x, int y) { return want.At(x, y); }, Sentinel));
                }
            }
}

// The taps along one axis in the case that matters: a whole factor gives nearest blocks, and at
// 2.25 times every pixel keeps exactly two columns of its own colour, one edge in four gaining
// an even blend of its neighbours.
TEST(MakeBlockTaps, EveryPixelIsAnEvenBlockAndTheRestBlendsEvenlyAtBlockEdges)
{
    const platform::AxisTaps whole = platform::MakeBlockTaps(640, 3, 1920);
    for (int x = 0; x < 1920; ++x) {
        ASSERT_EQ(whole.first[static_cast<std::size_t>(x)], x / 3);
        ASSERT_EQ(whole.weight[static_cast<std::size_t>(x)], 0u);
    }

    const platform::AxisTaps sharp = platform::MakeBlockTaps(480, 2, 1080);
    std::vector<int> pure(480);
    std::vector<int> blendAfter;
    for (std::size_t x = 0; x < sharp.first.size(); ++x) {
        const std::uint32_t weight = sharp.weight[x];
        if (weight == 0) {
            ++pure[static_cast<std::size_t>(sharp.first[x])];
            ASSERT_EQ(sharp.second[x], sharp.first[x]);
        } else {
            ASSERT_EQ(weight, 128u * 0x01010101u) << "at " << x;
            ASSERT_EQ(sharp.second[x], sharp.first[x] + 1) << "at " << x;
            blendAfter.push_back(sharp.first[x]);
        }
    }
    for (std::size_t pixel = 0; pixel < pure.size(); ++pixel)
        ASSERT_EQ(pure[pixel], 2) << "source pixel " << pixel;
    ASSERT_EQ(blendAfter.size(), 120u);
    for (std::size_t i = 1; i < blendAfter.size(); ++i)
        EXPECT_EQ(blendAfter[i] - blendAfter[i - 1], 4) << "blend " << i;
}

} // namespace
