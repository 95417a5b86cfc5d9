/*
 * Converts between an output's pixels, logical units and buffer pixels. LogicalSize divides by the
 * scale, WindowBuffer multiplies by it, and WindowedSize fits the picture's window into the
 * logical size.
 */
#include "platform/wayland/surface_size.h"

#include "platform/sdl/monitors.h"
#include "platform/sdl/sdl_screen.h"

#include <algorithm>

namespace platform {

void LogicalSize(const OutputDescription& output, int& width, int& height)
{
    const int scale = std::max(1, output.scale);
    // A 3840x2160 output at scale 2, quarter-turned, gives 1080x1920.
    width = (output.quarterTurned ? output.pixelHeight : output.pixelWidth) / scale;
    height = (output.quarterTurned ? output.pixelWidth : output.pixelHeight) / scale;
}

BufferSize WindowBuffer(int logicalWidth, int logicalHeight, int scale)
{
    // The empty result is 0x0 but keeps scale 1, so dividing by it still works.
    if (logicalWidth <= 0 || logicalHeight <= 0 || scale < 1) {
        return {};
    }
    return {logicalWidth * scale, logicalHeight * scale, scale};
}

void WindowedSize(const OutputDescription& output, int& width, int& height)
{
    int logicalWidth = 0;
    int logicalHeight = 0;
    LogicalSize(output, logicalWidth, logicalHeight);
    // Only the size is used: a Wayland client cannot place its own top-level window.
    const WindowPlace place =
        ChooseWindowPlace({0, 0, logicalWidth, logicalHeight}, WindowFrame{}, PictureWidth, PictureHeight);
    width = place.width;
    height = place.height;
}

} // namespace platform
