// The sizes the Wayland screen draws at, as arithmetic on what the compositor told: no
// connection, so a table of outputs, scales and modes can check it. Sizes the compositor sends
// are logical (the output's pixels divided by its scale); buffers are in real pixels, so that
// at scale 2 the picture fills the output's own pixels instead of being enlarged by the
// compositor.
//
// The window's surface is as large as the window, in the output's own pixels, so that it covers
// the output full-screen: the black bars around the picture are the program's own, not a fill
// that the compositor draws around a smaller surface (xdg-shell leaves that fill's colour to it,
// and some compositors fill with red). The bars are drawn into a buffer once; each frame only the
// picture's rectangle is drawn and damaged (platform/sdl's window drawing places it).
#pragma once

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

// The buffer of a window (or an output) of that logical size and scale: its real pixels, at that
// scale. All zero where there is no size or scale yet.
BufferSize WindowBuffer(int logicalWidth, int logicalHeight, int scale);

// A window's logical size where the compositor leaves it to the program: as the SDL screen
// chooses on X11, the largest size that fits the output (Wayland tells no work area, and the
// compositor draws no frame for it).
void WindowedSize(const OutputDescription& output, int& width, int& height);

} // namespace platform
