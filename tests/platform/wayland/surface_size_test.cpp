/*
 * Checks the size arithmetic between logical units and pixels. WindowBuffer multiplies a window's
 * logical size by the scale, LogicalSize divides an output's pixels by it, and WindowedSize picks
 * a window that fits the result.
 */
#include "platform/wayland/surface_size.h"

#include <gtest/gtest.h>

#include <ostream>

namespace platform {

// Lets GoogleTest print a mismatch readably; it stands in the namespace of BufferSize because
// argument-dependent lookup searches there.
std::ostream& operator<<(std::ostream& out, const BufferSize& size)
{
    return out << size.width << "x" << size.height << " at scale " << size.scale;
}

} // namespace platform

namespace {

using platform::BufferSize;
using platform::OutputDescription;

TEST(WindowBuffer, CoversTheWindowInTheOutputsOwnPixels)
{
    const struct {
        const char* what;
        int logicalWidth;
        int logicalHeight;
        int scale;
        // A missing size or a scale of 0 expects the empty BufferSize.
        BufferSize expected;
    } cases[] = {
        {"1080p", 1920, 1080, 1, {1920, 1080, 1}},
        {"4K at scale 1", 3840, 2160, 1, {3840, 2160, 1}},
        // The compositor's 1920x1080 are 3840x2160 pixels, and the buffer has those.
        {"4K at scale 2", 1920, 1080, 2, {3840, 2160, 2}},
        {"an odd width at scale 2", 683, 512, 2, {1366, 1024, 2}},
        {"a window of twice the picture", 1280, 960, 1, {1280, 960, 1}},
        {"no size yet", 0, 0, 1, {}},
        {"no scale", 1920, 1080, 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::WindowBuffer(c.logicalWidth, c.logicalHeight, c.scale), c.expected) << c.what;
    }
}

TEST(OutputSizes, AreLogicalAndWindowsFitThem)
{
    const struct {
        const char* what;
        // The third to sixth values are the width and height in pixels, the scale and the quarter
        // turn, which swaps the two sides.
        OutputDescription output;
        int logicalWidth;
        int logicalHeight;
        // Windows are whole multiples of 640x480: 1080 / 480 is 2.25, so twice, 1280x960. At
        // 600x400 the height allows 133 steps of 4x3, which gives 532x399.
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
