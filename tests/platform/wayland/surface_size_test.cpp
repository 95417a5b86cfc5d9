#include "platform/wayland/surface_size.h"

#include <gtest/gtest.h>

#include <ostream>

namespace platform {

std::ostream& operator<<(std::ostream& out, const PictureSurface& surface)
{
    return out << surface.buffer.width << "x" << surface.buffer.height << " at scale " << surface.buffer.scale
               << ", at " << surface.x << "," << surface.y;
}

} // namespace platform

namespace {

using platform::OutputDescription;
using platform::PictureSurface;
using platform::ScaleMode;

TEST(PlacePictureSurface, IsThePicturesPlaceInTheOutputsOwnPixels)
{
    const struct {
        const char* what;
        int logicalWidth;
        int logicalHeight;
        int scale;
        ScaleMode mode;
        PictureSurface expected;
    } cases[] = {
        {"1080p, sharp", 1920, 1080, 1, ScaleMode::Sharp, {{1440, 1080, 1}, 240, 0}},
        {"1080p, smooth", 1920, 1080, 1, ScaleMode::Smooth, {{1440, 1080, 1}, 240, 0}},
        {"1080p, whole multiples", 1920, 1080, 1, ScaleMode::Integer, {{1280, 960, 1}, 320, 60}},
        {"4K at scale 1", 3840, 2160, 1, ScaleMode::Sharp, {{2880, 2160, 1}, 480, 0}},
        // The compositor's 1920x1080 are 3840x2160 pixels, and the picture fills those.
        {"4K at scale 2, sharp", 1920, 1080, 2, ScaleMode::Sharp, {{2880, 2160, 2}, 240, 0}},
        {"4K at scale 2, whole multiples", 1920, 1080, 2, ScaleMode::Integer, {{2560, 1920, 2}, 320, 60}},
        {"1280x1024", 1280, 1024, 1, ScaleMode::Sharp, {{1280, 960, 1}, 0, 32}},
        {"1366x768, sharp", 1366, 768, 1, ScaleMode::Sharp, {{1024, 768, 1}, 171, 0}},
        {"1366x768, whole multiples", 1366, 768, 1, ScaleMode::Integer, {{640, 480, 1}, 363, 144}},
        // 1366x1024 pixels fit 1365x1024; at scale 2 a surface is a whole logical size.
        {"an odd width at scale 2", 683, 512, 2, ScaleMode::Sharp, {{1364, 1024, 2}, 0, 0}},
        {"a window of twice the picture", 1280, 960, 1, ScaleMode::Sharp, {{1280, 960, 1}, 0, 0}},
        {"a window of twice the picture at scale 2",
         1280,
         960,
         2,
         ScaleMode::Integer,
         {{2560, 1920, 2}, 0, 0}},
        {"smaller than the picture, whole multiples", 320, 240, 1, ScaleMode::Integer, {{320, 240, 1}, 0, 0}},
        {"no size yet", 0, 0, 1, ScaleMode::Sharp, {}},
        {"no scale", 1920, 1080, 0, ScaleMode::Sharp, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PlacePictureSurface(c.logicalWidth, c.logicalHeight, c.scale, c.mode), c.expected)
            << c.what;
    }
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
