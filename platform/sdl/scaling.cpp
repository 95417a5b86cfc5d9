/*
 * Computes the largest aspect-keeping fit and the largest whole multiple of the picture, takes the
 * multiple if it covers enough of the fit, and centres the result. Sizes that are not positive
 * return the default, an empty place.
 */
#include "platform/sdl/scaling.h"

#include <algorithm>
#include <cstdint>

namespace platform {

PictureScaling ChooseScaling(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight)
{
    PictureScaling scaling;
    if (outputWidth <= 0 || outputHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        return scaling;
    }
    // The aspect-keeping fit, in exact integer arithmetic: whichever side runs out first.
    const std::int64_t widthTimesPictureHeight = std::int64_t{outputWidth} * pictureHeight;
    const std::int64_t heightTimesPictureWidth = std::int64_t{outputHeight} * pictureWidth;
    int fitWidth = outputWidth;
    int fitHeight = outputHeight;
    // Cross-multiplied aspects: for 640x480 on 1920x1080, 921600 > 691200, so height is the limit
    // and the width becomes 691200 / 480 = 1440, rounded to nearest.
    if (widthTimesPictureHeight > heightTimesPictureWidth) {
        fitWidth = static_cast<int>((heightTimesPictureWidth + pictureHeight / 2) / pictureHeight);
    } else {
        fitHeight = static_cast<int>((widthTimesPictureHeight + pictureWidth / 2) / pictureWidth);
    }

    const int whole = std::min(outputWidth / pictureWidth, outputHeight / pictureHeight);
    const double cover = static_cast<double>(whole) * whole * pictureWidth * pictureHeight /
                         (static_cast<double>(fitWidth) * fitHeight);
    // In that example whole is 2 and cover is 1280x960 over 1440x1080, about 0.79, so the fit is
    // filtered with a prescale of 3.
    if (whole >= 1 && cover >= IntegerScaleMinimumCover) {
        scaling.width = whole * pictureWidth;
        scaling.height = whole * pictureHeight;
        scaling.integer = true;
    } else {
        scaling.width = fitWidth;
        scaling.height = fitHeight;
        scaling.integer = false;
        // The smallest repeat at least as large as the place, so the filter only shrinks.
        scaling.prescale = std::max(1, (fitWidth + pictureWidth - 1) / pictureWidth);
    }
    // An odd leftover pixel goes to the right or bottom border.
    scaling.x = (outputWidth - scaling.width) / 2;
    scaling.y = (outputHeight - scaling.height) / 2;
    return scaling;
}

} // namespace platform
