#include "platform/wayland/surface_size.h"

#include "platform/sdl/monitors.h"
#include "platform/sdl/sdl_screen.h"

#include <algorithm>

namespace platform {

void LogicalSize(const OutputDescription& output, int& width, int& height)
{
    const int scale = std::max(1, output.scale);
    width = (output.quarterTurned ? output.pixelHeight : output.pixelWidth) / scale;
    height = (output.quarterTurned ? output.pixelWidth : output.pixelHeight) / scale;
}

PictureSurface PlacePictureSurface(int logicalWidth, int logicalHeight, int scale, ScaleMode mode)
{
    if (logicalWidth <= 0 || logicalHeight <= 0 || scale < 1) {
        return {};
    }
    const int width = logicalWidth * scale;
    const int height = logicalHeight * scale;
    const PictureRect place = PlacePicture(PictureWidth, PictureHeight, width, height, mode).rect;
    PictureSurface surface;
    surface.buffer = {place.width - place.width % scale, place.height - place.height % scale, scale};
    if (surface.buffer.width <= 0 || surface.buffer.height <= 0) {
        return {};
    }
    surface.x = (width - surface.buffer.width) / 2 / scale;
    surface.y = (height - surface.buffer.height) / 2 / scale;
    return surface;
}

void WindowedSize(const OutputDescription& output, int& width, int& height)
{
    int logicalWidth = 0;
    int logicalHeight = 0;
    LogicalSize(output, logicalWidth, logicalHeight);
    const WindowPlace place =
        ChooseWindowPlace({0, 0, logicalWidth, logicalHeight}, WindowFrame{}, PictureWidth, PictureHeight);
    width = place.width;
    height = place.height;
}

} // namespace platform
