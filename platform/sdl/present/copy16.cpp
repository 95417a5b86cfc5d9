/*
 * Scales a 16-bit picture into a rectangle of a 16-bit window by repeating or skipping pixels,
 * converting between 5-6-5 and 5-5-5 on the way. CopiesInto tells which window layouts the
 * conversion can write, so it is to be asked before CopyPicture16.
 */
#include "platform/sdl/present/copy16.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// One pixel in the window's layout: 5-6-5 and 5-5-5 differ in green's lowest bit alone.
std::uint16_t InLayout(std::uint16_t pixel, const ScreenFormat& from, const ScreenFormat& to)
{
    if (from == to) {
        return pixel;
    }
    // Pure green 0x07E0 becomes 0x03E0 here, the mask dropping green's lowest bit; the way back
    // below restores 0x07E0.
    if (from == Rgb565) {
        return static_cast<std::uint16_t>((pixel >> 1 & 0x7FE0) | (pixel & 0x1F));
    }
    // 5-5-5 to 5-6-5: green's top bit repeated into its new lowest one.
    return static_cast<std::uint16_t>((pixel << 1 & 0xFFC0) | (pixel >> 4 & 0x20) | (pixel & 0x1F));
}

} // namespace

bool CopiesInto(const ScreenFormat& window)
{
    return window == Rgb565 || window == Rgb555;
}

void CopyPicture16(const PixelView<const std::uint16_t>& picture, const PixelView<std::uint16_t>& window,
                   const PictureRect& place)
{
    if (picture.Empty() || place.width <= 0 || place.height <= 0) {
        return;
    }
    const int left = std::max(place.x, 0);
    const int right = std::min(place.x + place.width, window.width);
    const int top = std::max(place.y, 0);
    const int bottom = std::min(place.y + place.height, window.height);
    // Also keeps right - left positive for the vector's size.
    if (left >= right || top >= bottom) {
        return;
    }
    // Which picture column each window column shows, found once.
    std::vector<int> columns(static_cast<std::size_t>(right - left));
    // Offsets count from place.x, not from the clipped edge: 320 columns shown 640 wide from x -10
    // put picture column 5 at window column 0.
    for (int x = left; x < right; ++x) {
        columns[static_cast<std::size_t>(x - left)] =
            static_cast<int>(static_cast<long long>(x - place.x) * picture.width / place.width);
    }
    for (int y = top; y < bottom; ++y) {
        const std::uint16_t* source = picture.Row(
            static_cast<int>(static_cast<long long>(y - place.y) * picture.height / place.height));
        std::uint16_t* target = window.Row(y) + left;
        for (const int column : columns) {
            *target++ = InLayout(source[column], picture.format, window.format);
        }
    }
}

} // namespace platform
