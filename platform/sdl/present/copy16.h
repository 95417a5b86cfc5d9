// The picture into a window of 15 or 16 bits a pixel (an X screen of depth 15 or 16): a straight
// scaled copy of the picture's own pixels, each window pixel the picture pixel under it, into
// the picture's place, in the window's 5-6-5 or 5-5-5 layout. No blending: a window of these
// depths has no finer colours than the picture itself, and its own pixels are shown as they
// are, in every scaling mode.
//
// Dependencies: platform/screen's pixel views and layouts; the scaler's PictureRect.
#pragma once

#include "platform/screen/pixel_layout.h"
#include "platform/screen/pixel_view.h"
#include "platform/sdl/present/picture_scaler.h"

#include <cstdint>

namespace platform {

// Whether a window of that layout is drawn by CopyPicture16.
bool CopiesInto(const ScreenFormat& window);

// Copies the picture into `place` of the window (clipped to it); the bars are the caller's.
void CopyPicture16(const PixelView<const std::uint16_t>& picture, const PixelView<std::uint16_t>& window,
                   const PictureRect& place);

} // namespace platform
