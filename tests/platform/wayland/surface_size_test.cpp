#include "platform/wayland/surface_size.h"

#include <gtest/gtest.h>

#include <ostream>

namespace platform {

std::ostream& operator<<(std::ostream& out, const BufferSize& size)
{
    return out << size.width << "x" << size.height << " at scale " << size.scale;
}

} // namespace platform

namespace {

using platform::BufferSize;
using platform::OutputDescription;
using platform::ScaleMode;

TEST(FullScreenBuffer, IsThePicturesPlaceInTheOutputsOwnPixels)
{
    const struct {
        const char* what;
        int logicalWidth;
        int logicalHeight;
        int scale;
        ScaleMode mode;
        BufferSize expected;
    } cases[] = {
        {"1080p, sharp", 1920, 1080, 1, ScaleMode::Sharp, {1440, 1080, 1}},
        {"1080p, smooth", 1920, 1080, 1, ScaleMode::Smooth, {1440, 1080, 1}},
        {"1080p, whole multiples", 1920, 1080, 1, ScaleMode::Integer, {1280, 960, 1}},
        {"4K at scale 1", 3840, 2160, 1, ScaleMode::Sharp, {2880, 2160, 1}},
        // The compositor's 1920x1080 are 3840x2160 pixels, and the picture fills those.
        {"4K at scale 2, sharp", 1920, 1080, 2, ScaleMode::Sharp, {2880, 2160, 2}},
        {"4K at scale 2, whole multiples", 1920, 1080, 2, ScaleMode::Integer, {2560, 1920, 2}},
        {"1280x1024", 1280, 1024, 1, ScaleMode::Sharp, {1280, 960, 1}},
        {"1366x768, sharp", 1366, 768, 1, ScaleMode::Sharp, {1024, 768, 1}},
        {"1366x768, whole multiples", 1366, 768, 1, ScaleMode::Integer, {640, 480, 1}},
        // 1366x1024 pixels fit 1365x1024; at scale 2 a surface is a whole logical size.
        {"an odd width at scale 2", 683, 512, 2, ScaleMode::Sharp, {1364, 1024, 2}},
        {"smaller than the picture, whole multiples", 320, 240, 1, ScaleMode::Integer, {320, 240, 1}},
        {"no size yet", 0, 0, 1, ScaleMode::Sharp, {}},
        {"no scale", 1920, 1080, 0, ScaleMode::Sharp, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FullScreenBuffer(c.logicalWidth, c.logicalHeight, c.scale, c.mode), c.expected)
            << c.what;
    }
}

TEST(WindowBuffer, IsTheWholeWindowInPixels)
{
    EXPECT_EQ(platform::WindowBuffer(1280, 960, 1), (BufferSize{1280, 960, 1}));
    EXPECT_EQ(platform::WindowBuffer(1280, 960, 2), (BufferSize{2560, 1920, 2}));
    EXPECT_EQ(platform::WindowBuffer(0, 960, 1), BufferSize{});
}

TEST(OutputSizes, AreLogicalAndWindowsFitThem)
{
    const struct {
        const char* what;
        OutputDescription output;
        int logicalWidth;
        int logicalHeight;
        int windowWidth;
        int windowHeight;
    } cases[] = {
        {"1080p", {0, 0, 1920, 1080, 1, false, 60000}, 1920, 1080, 1280, 960},
        {"4K at scale 2", {0, 0, 3840, 2160, 2, false, 60000}, 1920, 1080, 1280, 960},
        {"4K at scale 1", {0, 0, 3840, 2160, 1, false, 60000}, 3840, 2160, 2560, 1920},
        {"1366x768", {0, 0, 1366, 768, 1, false, 60000}, 1366, 768, 640, 480},
        {"turned a quarter", {0, 0, 1920, 1080, 1, true, 60000}, 1080, 1920, 640, 480},
        // Below the picture's size, the largest of its exact aspect.
        {"600x400", {0, 0, 600, 400, 1, false, 60000}, 600, 400, 532, 399},
    };
    for (const auto& c : cases) {
        int width = 0;
        int height = 0;
        platform::LogicalSize(c.output, width, height);
        EXPECT_EQ(width, c.logicalWidth) << c.what;
        EXPECT_EQ(height, c.logicalHeight) << c.what;
        platform::WindowedSize(c.output, width, height);
        EXPECT_EQ(width, c.windowWidth) << c.what;
        EXPECT_EQ(height, c.windowHeight) << c.what;
    }
}

} // namespace
