// Text on a device context: the background mode, the text colour, and TextOutA in the
// stand-in's 8x16 font, one cell per byte with (x, y) the top-left of the first cell. Every
// context starts as the platform's do: opaque background, black text on white.
#include "platform/gdi/font_8x16.h"
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {
namespace {

constexpr COLORREF BackgroundColor = RGB(255, 255, 255);

std::uint32_t RgbOf(COLORREF color)
{
    return std::uint32_t{GetRValue(color)} << 16 | std::uint32_t{GetGValue(color)} << 8 | GetBValue(color);
}

// Draws one glyph's visible part; `left` may lie off the canvas on either side.
void DrawGlyph(const Canvas& canvas, const Glyph& glyph, std::int64_t left, int top, std::uint32_t ink,
               std::uint32_t background, bool opaque)
{
    const int firstRow = std::max(0, -top);
    const int lastRow = std::min(GlyphHeight, canvas.height - top);
    const int firstColumn = static_cast<int>(std::max<std::int64_t>(0, -left));
    const int lastColumn = static_cast<int>(std::min<std::int64_t>(GlyphWidth, canvas.width - left));
    for (int row = firstRow; row < lastRow; ++row)
        for (int column = firstColumn; column < lastColumn; ++column) {
            const bool lit = glyph[row] & (0x80 >> column);
            if (lit || opaque)
                StorePixel(canvas, static_cast<int>(left + column), top + row, lit ? ink : background);
        }
}

} // namespace
} // namespace platform

using namespace platform;

extern "C" {

int WINAPI SetBkMode(HDC hdc, int mode)
{
    DeviceContext* context = FindDeviceContext(hdc);
    if (!context || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(context->backgroundMode, mode);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    DeviceContext* context = FindDeviceContext(hdc);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->textColor, color);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    const DeviceContext* context = FindDeviceContext(hdc);
    if (!context || c < 0 || (c > 0 && !lpString))
        return FALSE;
    const Canvas canvas = DrawingCanvas(*context);
    const PixelPacker pack(canvas.format);
    const std::uint32_t ink = pack(RgbOf(context->textColor));
    const std::uint32_t background = pack(RgbOf(BackgroundColor));
    const bool opaque = context->backgroundMode == OPAQUE;
    if (std::int64_t{y} + GlyphHeight <= 0 || y >= canvas.height)
        return TRUE;
    for (int i = 0; i < c; ++i) {
        const std::int64_t left = std::int64_t{x} + std::int64_t{i} * GlyphWidth;
        if (left >= canvas.width)
            break;
        if (left + GlyphWidth > 0)
            DrawGlyph(canvas, GlyphOf(static_cast<unsigned char>(lpString[i])), left, y, ink, background,
                      opaque);
    }
    return TRUE;
}

} // extern "C"
