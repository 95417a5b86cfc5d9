// A block of pixels the viewer does not own: where its top row starts, the bytes from one row
// to the next, its size, and the 16-bit layout of its pixels where they have one. Surfaces,
// device contexts, the screens and the tests all look at pixels through it.
#pragma once

#include "platform/screen/pixel_layout.h"

#include <cstddef>
#include <type_traits>

namespace platform {

template <typename Pixel>
struct PixelView {
    Pixel* pixels = nullptr;
    std::ptrdiff_t pitch = 0; // bytes from one row to the next; negative for rows kept bottom-up
    int width = 0;
    int height = 0;
    ScreenFormat format;

    bool Empty() const { return pixels == nullptr || width <= 0 || height <= 0; }

    // Rows are taken at the view's pitch, so padded memory is read where the pixels are.
    Pixel* Row(int y) const
    {
        using Byte = std::conditional_t<std::is_const_v<Pixel>, const unsigned char, unsigned char>;
        return reinterpret_cast<Pixel*>(reinterpret_cast<Byte*>(pixels) + y * pitch);
    }
    Pixel& At(int x, int y) const { return Row(y)[x]; }

    // A view that may only read the same pixels.
    operator PixelView<const Pixel>() const { return {pixels, pitch, width, height, format}; }
};

} // namespace platform
