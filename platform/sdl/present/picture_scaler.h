// The picture into the window in one pass: each 16-bit pixel widened to the window's own 32-bit
// format and scaled into its place, the largest that keeps the picture's aspect, centred. The
// tables that say which source pixels and weights make each output column and row are built
// once per change of size, mode or format, so a frame is only table-driven work: each source
// row a frame needs is widened and scaled across once, into a row of window pixels, and each
// output row is a copy of one such row or a blend of two.
//
// Modes. `Sharp`: every picture pixel becomes an even block of the largest whole factor that
// fits, and the window pixels left over (the fraction beyond that factor) are spread evenly
// between the blocks, each an even blend of the two pixels at that block edge: at 2.25x every
// pixel is two window pixels of its own colour, and one in four edges gains a blended column.
// Below twice the picture's size, where no pixel can be a block of two, sharp is smooth.
// `Integer`: the largest whole multiple, centred on black. Where the window is smaller than the
// picture neither has a whole factor, and the picture is fitted and filtered down as in
// `Smooth`. `Smooth`: bilinear from the picture itself. At a whole factor sharp and integer
// give the same pixels.
//
// Each blend is per 8-bit channel, (a * (256 - w) + b * w + 128) >> 8 with w in 1/256, across
// first and then down, with the row's result rounded to 8 bits between the two: every path
// (plain, SSE2, AVX2, AVX-512BW) gives exactly these pixels.
//
// Use, each refresh: build the ScaleSetup of the picture and the window surface; when it
// differs from Setup(), Prepare it and paint the bars with DrawBars once; then Scale. Only the
// picture's rectangle is written, so a surface kept from frame to frame keeps its bars.
//
// Limitations: window pixels of four bytes, each channel a whole byte; the fourth byte is set
// to all ones, so a surface that reads it as alpha shows the picture opaque. Two taps per axis,
// so a picture filtered down below half its size skips detail rather than averaging it.
#pragma once

#include "platform/screen/pixel_layout.h"
#include "platform/screen/pixel_view.h"
#include "platform/sdl/present/scale_paths.h"

#include <cstdint>
#include <vector>

namespace platform {

enum class ScaleMode { Sharp, Integer, Smooth };

// The window surface's pixels: bytes per pixel and where each 8-bit channel starts. Only four
// bytes with each channel on its own whole byte can be drawn; SDL's XRGB8888 is the default.
struct WindowFormat {
    int bytesPerPixel = 4;
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;

    bool operator==(const WindowFormat&) const = default;
};

bool CanDraw(const WindowFormat& format);

// The window pixel of a colour, its fourth byte all ones; black is what the bars are drawn in.
std::uint32_t WindowPixel(Rgb8 colour, const WindowFormat& format);

// The picture's place in the window, in window pixels.
struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PictureRect&) const = default;
};

// Where a picture of the given size goes in the window in that mode, and the whole factor its
// pixels are first repeated by (at least 1). No place (all zero) for an empty picture or window.
struct Placement {
    PictureRect rect;
    int factor = 1;
};
Placement PlacePicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight,
                       ScaleMode mode);

// For each output pixel along one axis, the two source pixels it is made of and the weight of
// the second in 1/256 (0: the first alone, and the second is the first); the weight is
// repeated in each of a 32-bit word's bytes, so a vector of words weighs a vector of pixels.
struct AxisTaps {
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    std::vector<std::uint32_t> weight;
};

// The taps of an axis of `sourceSize` pixels filtered bilinearly to `placedSize`: the centre of
// each output pixel sampled from the picture's own pixels.
AxisTaps MakeAxisTaps(int sourceSize, int placedSize);

// The taps of an axis of `sourceSize` pixels made into blocks of `factor` output pixels each,
// with the `placedSize - sourceSize * factor` pixels left over spread evenly over the block
// edges as even blends of the two neighbours. placedSize is at least sourceSize * factor.
AxisTaps MakeBlockTaps(int sourceSize, int factor, int placedSize);

// What the tables are built for: the picture's size and 16-bit layout, the window's size and
// format, and the mode.
struct ScaleSetup {
    int pictureWidth = 0;
    int pictureHeight = 0;
    ScreenFormat layout;
    int windowWidth = 0;
    int windowHeight = 0;
    WindowFormat windowFormat;
    ScaleMode mode = ScaleMode::Sharp;

    bool operator==(const ScaleSetup&) const = default;
};

class PictureScaler {
public:
    // Builds the tables for a setup. False, with the scaler then unprepared, for a window format
    // it cannot draw, an empty size, or a picture or window too large to address.
    bool Prepare(const ScaleSetup& setup);

    bool Prepared() const { return prepared_; }
    // The setup last prepared; compare it with the current one to know when to prepare again
    // (and then draw the bars once).
    const ScaleSetup& Setup() const { return setup_; }
    const PictureRect& Placed() const { return placed_; }

    // Writes the picture's rectangle of the window, and nothing else of it, on the given path
    // (which must be runnable). False, with nothing written, when unprepared, when the picture
    // or window does not have the size and layout prepared for, or when a pitch would put rows
    // off their pixels' alignment.
    bool Scale(const PixelView<const std::uint16_t>& picture, const PixelView<std::uint32_t>& window,
               const ScalePath& path = BestScalePath());

private:
    // Which source rows two row buffers hold. Output rows go down the picture, so the row
    // further up is the one not needed again.
    struct RowSlots {
        int rowOf[2] = {-1, -1};

        int Find(int row) const { return rowOf[0] == row ? 0 : rowOf[1] == row ? 1 : -1; }
        int Replace(int row)
        {
            const int slot = rowOf[0] < rowOf[1] ? 0 : 1;
            rowOf[slot] = row;
            return slot;
        }
    };

    // A window row of the picture: one source row widened and scaled across, kept for the
    // output rows that follow it. The cache holds the two source rows an output row blends.
    const std::uint32_t* ScaledRow(const PixelView<const std::uint16_t>& picture, int sourceRow,
                                   const ScalePath& path);

    // Where every blend is even or none, as in blocks of a whole factor: each source row is
    // widened once and laid out beside its even blends with the next pixel, so that its window
    // row is one pick per pixel from that; a row between two is the average of theirs, and every
    // other output row a copy.
    void ScaleEvenly(const PixelView<const std::uint16_t>& picture, const PixelView<std::uint32_t>& window,
                     const ScalePath& path);
    const std::uint32_t* PickedRow(const PixelView<const std::uint16_t>& picture, int sourceRow,
                                   const ScalePath& path);

    bool prepared_ = false;
    ScaleSetup setup_;
    PictureRect placed_;
    AxisTaps columns_;
    AxisTaps rows_;
    // Every 16-bit pixel's window pixel, for the prepared layout and window format.
    std::vector<std::uint32_t> widened_;
    std::vector<std::uint32_t> wideRow_;
    std::vector<std::uint32_t> scaledRows_[2];
    RowSlots scaledSlots_;

    // Pixels whose first sits on a cache line, so that a path picking from them loads whole lines.
    class LinedPixels {
    public:
        void Resize(std::size_t pixels);
        std::uint32_t* Data() { return first_; }

    private:
        std::vector<std::uint32_t> pixels_;
        std::uint32_t* first_ = nullptr;
    };

    bool evenly_ = false;
    PixelWidening widening_;
    // Each output column's place in an expanded row.
    PickPlan picks_;
    LinedPixels expandedRow_;
    std::vector<std::uint32_t> pickedRows_[2];
    RowSlots pickedSlots_;
    std::vector<std::uint32_t> evenRow_;
};

// Paints all of the window but the picture's rectangle black: once per change of size, since
// scaling writes only the rectangle.
// False, with nothing drawn, for an empty window, a format it cannot draw, or a rectangle
// outside the window.
bool DrawBars(const PixelView<std::uint32_t>& window, const PictureRect& picture, const WindowFormat& format);

} // namespace platform
