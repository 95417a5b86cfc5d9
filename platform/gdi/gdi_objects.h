// The device contexts and bitmaps behind GDI's handles, as the GDI calls of the stand-in see
// them: what a context draws into, what it is read from, and its text attributes.
#pragma once

#include "platform/bmp/bmp_reader.h"
#include "platform/gdi/gdi_targets.h"
#include "platform/screen/pixel_view.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// Pixels seen through a device context, from the top row; `pitch` is negative for a
// bottom-up DIB. Pixels are 16-bit in a surface's layout or 32-bit 0x00RRGGBB.
struct Canvas : PixelView<unsigned char> {
    int bytesPerPixel = 0;
};

// The layout of a 32-bit DIB section's pixels.
inline constexpr ScreenFormat DibFormat{0x00FF0000, 0x0000FF00, 0x000000FF};

// Writes one packed pixel; the caller has clipped (x, y) to the canvas.
inline void StorePixel(const Canvas& canvas, int x, int y, std::uint32_t packed)
{
    unsigned char* row = canvas.Row(y);
    if (canvas.bytesPerPixel == 2)
        reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(packed);
    else
        reinterpret_cast<std::uint32_t*>(row)[x] = packed;
}

// The state of one live device context.
struct DeviceContext {
    enum class Kind { Memory, Surface };
    Kind kind = Kind::Memory;
    PixelView<std::uint16_t> target; // a surface context's pixels
    HGDIOBJ bitmap = nullptr;        // a memory context's selected bitmap
    HGDIOBJ brush = nullptr;
    int backgroundMode = OPAQUE;
    COLORREF textColor = RGB(0, 0, 0);
};

// The live device context a handle names, or nullptr for a bad or stale handle. The pointer
// stays valid until the next call that creates or deletes a GDI object.
DeviceContext* FindDeviceContext(HDC dc);

// What drawing through the context changes: the surface, the selected DIB section, or nothing
// (0 x 0) while a memory context still holds its default 1x1 monochrome bitmap.
Canvas DrawingCanvas(const DeviceContext& dc);
// What copying from the context reads, as 32-bit pixels; the default bitmap reads as one black
// pixel. Empty (0 x 0) for a surface context, which the stand-in cannot read from.
Canvas SourceCanvas(const DeviceContext& dc);

// A 32-bit bottom-up DIB section holding the picture (rows given top first); NULL when the
// picture is empty or the handle table is full.
HBITMAP CreateDibSection(Picture picture);

} // namespace platform
