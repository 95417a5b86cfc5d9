// Where and how the picture goes on the window: the largest size that keeps its aspect,
// centred, and as crisp as that size allows.
#pragma once

namespace platform {

struct PictureScaling {
    // The picture's place on the output, in output pixels; the rest stays black.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // How the pixels get there. Integer scaling repeats each pixel with nearest-neighbour, so
    // edges stay hard. Otherwise the picture is filtered into its place, from a copy in which
    // each pixel is first repeated `prescale` times each way (1: no copy): the filter then only
    // smooths the seams between repeated pixels instead of smearing single pixels.
    bool integer = true;
    int prescale = 1;
};

// An integer scale wins while it covers at least this share of the aspect-keeping area; below
// it the black border would be plainly wider than it needs to be.
constexpr double IntegerScaleMinimumCover = 0.85;

PictureScaling ChooseScaling(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight);

} // namespace platform
