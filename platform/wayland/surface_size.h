// The sizes the Wayland screen draws at, as arithmetic on what the compositor told: no
// connection, so a table of outputs, scales and modes can check it. Sizes the compositor sends
// are logical (the output's pixels divided by its scale); buffers are in real pixels, so that
// at scale 2 the picture fills the output's own pixels instead of being enlarged by the
// compositor.
//
// The window's surface is only as large as the picture's place. Full-screen, the compositor
// centres it on the output over a black fill of its own, as xdg-shell asks of it; in a window, a
// black surface lies under it, one black pixel stretched over the window (wp_viewporter), or
// where that cannot be, a window-size buffer that the program never writes. So the bars cost
// neither the program's memory nor a drawing a frame, and the compositor copies the picture as
// it copies any window, at its fastest.
#pragma once

#include "platform/sdl/present/picture_scaler.h"

namespace platform {

// A buffer's size in pixels, and the scale it is committed at: the surface is its size divided
// by the scale. All zero where there is nothing to draw.
struct BufferSize {
    int width = 0;
    int height = 0;
    int scale = 1;

    bool operator==(const BufferSize&) const = default;
};

// An output as wl_output describes it: its current mode in pixels, its scale, and whether its
// transform turns it a quarter (the logical size then swaps width and height).
struct OutputDescription {
    int x = 0;
    int y = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int scale = 1;
    bool quarterTurned = false;
    int refreshMillihertz = 0;
};

// The output's size in logical units, as the compositor's configure events count it.
void LogicalSize(const OutputDescription& output, int& width, int& height);

// The picture's surface in a window (or on an output) of that logical size and scale: its buffer,
// the picture's place in the window's pixels for the mode, cut to whole multiples of the scale so
// that the surface is a whole logical size; and where it goes in the window, logical, centred.
struct PictureSurface {
    BufferSize buffer;
    int x = 0;
    int y = 0;

    bool operator==(const PictureSurface&) const = default;
};
PictureSurface PlacePictureSurface(int logicalWidth, int logicalHeight, int scale, ScaleMode mode);

// A window's logical size where the compositor leaves it to the program: as the SDL screen
// chooses on X11, the largest size that fits the output (Wayland tells no work area, and the
// compositor draws no frame for it).
void WindowedSize(const OutputDescription& output, int& width, int& height);

} // namespace platform
