// StretchBlt with SRCCOPY: from a memory context's bitmap onto a surface's 16-bit pixels or
// another DIB section, at any scale. A copy at 1:1 converts each pixel straight into the
// destination; any other scale goes through the shared scaling filter first. Mirroring
// (negative sizes) and raster operations other than SRCCOPY are not supported and fail.
#include "platform/gdi/gdi_objects.h"
#include "platform/bmp/resample.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
namespace {

// One axis of a copy after clipping: a source span inside the picture and the destination
// span it lands on.
struct AxisSpan {
    int sourceStart;
    int sourceLength;
    std::int64_t destinationStart;
    std::int64_t destinationLength;
};

// Clips the source span to the picture and moves the destination's edges with it (to the
// nearest pixel), so what is left of the picture keeps its place and its scale.
std::optional<AxisSpan> ClipSource(int sourceStart, int sourceLength, int pictureLength, int destinationStart,
                                   int destinationLength)
{
    const std::int64_t first = std::max<std::int64_t>(sourceStart, 0);
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{sourceStart} + sourceLength, pictureLength);
    if (first >= last)
        return std::nullopt;
    const auto mapped = [&](std::int64_t source) {
        return destinationStart +
               ((source - sourceStart) * destinationLength + sourceLength / 2) / sourceLength;
    };
    const std::int64_t destinationFirst = mapped(first);
    const std::int64_t destinationLast = mapped(last);
    if (destinationFirst >= destinationLast)
        return std::nullopt;
    return AxisSpan{static_cast<int>(first), static_cast<int>(last - first), destinationFirst,
                    destinationLast - destinationFirst};
}

// The part of a destination span that falls on the canvas.
struct VisibleSpan {
    int first;
    int last;
};

std::optional<VisibleSpan> ClipDestination(const AxisSpan& span, int canvasLength)
{
    const std::int64_t first = std::max<std::int64_t>(span.destinationStart, 0);
    const std::int64_t last =
        std::min<std::int64_t>(span.destinationStart + span.destinationLength, canvasLength);
    if (first >= last)
        return std::nullopt;
    return VisibleSpan{static_cast<int>(first), static_cast<int>(last)};
}

void ConvertRow(const std::uint32_t* in, int count, unsigned char* out, int bytesPerPixel,
                const PixelPacker& pack)
{
    if (bytesPerPixel == 2) {
        auto* pixels = reinterpret_cast<std::uint16_t*>(out);
        for (int i = 0; i < count; ++i)
            pixels[i] = static_cast<std::uint16_t>(pack(in[i]));
    } else {
        auto* pixels = reinterpret_cast<std::uint32_t*>(out);
        for (int i = 0; i < count; ++i)
            pixels[i] = pack(in[i]);
    }
}

} // namespace
} // namespace platform

using namespace platform;

extern "C" BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                                  int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop)
{
    if (rop != SRCCOPY || wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return FALSE;
    const DeviceContext* destinationContext = FindDeviceContext(hdcDest);
    const DeviceContext* sourceContext = FindDeviceContext(hdcSrc);
    if (!destinationContext || !sourceContext)
        return FALSE;
    const Canvas source = SourceCanvas(*sourceContext);
    const Canvas destination = DrawingCanvas(*destinationContext);
    if (source.width == 0)
        return FALSE;

    // Nothing of the picture inside the source rectangle, or nothing of it on the canvas, is
    // a copy of nothing, which succeeds.
    const auto columns = ClipSource(xSrc, wSrc, source.width, xDest, wDest);
    const auto rows = ClipSource(ySrc, hSrc, source.height, yDest, hDest);
    if (!columns || !rows)
        return TRUE;
    const auto visibleColumns = ClipDestination(*columns, destination.width);
    const auto visibleRows = ClipDestination(*rows, destination.height);
    if (!visibleColumns || !visibleRows)
        return TRUE;

    // Pixels are read from `view`, whose (0, 0) is the destination span's top-left pixel:
    // the picture itself at 1:1, otherwise the picture scaled to the destination spans. A copy
    // within one bitmap is also staged, so rows it writes are not read again.
    const std::uint32_t* view;
    std::ptrdiff_t viewStride;
    std::unique_ptr<std::uint32_t[]> staged;
    const bool oneToOne =
        columns->sourceLength == columns->destinationLength && rows->sourceLength == rows->destinationLength;
    const auto sourceStride = static_cast<std::ptrdiff_t>(source.pitch / 4);
    const auto* sourceTop = reinterpret_cast<const std::uint32_t*>(source.pixels);
    if (oneToOne && source.pixels != destination.pixels) {
        view = sourceTop + rows->sourceStart * sourceStride + columns->sourceStart;
        viewStride = sourceStride;
    } else {
        // Scaling keeps no more pixels than the largest picture the stand-in will load.
        const auto stagedPixels =
            static_cast<std::uint64_t>(columns->destinationLength * rows->destinationLength);
        if (stagedPixels > MaxPicturePixels)
            return FALSE;
        const auto stagedWidth = static_cast<int>(columns->destinationLength);
        const auto stagedHeight = static_cast<int>(rows->destinationLength);
        // The filter writes every pixel of it, so it is not cleared first (new without braces;
        // the web build's library has no make_unique_for_overwrite).
        staged.reset(new std::uint32_t[static_cast<std::size_t>(stagedPixels)]);
        // A restore stretches the same picture over its surface every time.
        ResamplePictureRemembering(
            sourceTop, source.width, source.height, sourceStride,
            {columns->sourceStart, rows->sourceStart, columns->sourceLength, rows->sourceLength},
            staged.get(), stagedWidth, stagedHeight, stagedWidth);
        view = staged.get();
        viewStride = stagedWidth;
    }

    const PixelPacker pack(destination.format);
    const int count = visibleColumns->last - visibleColumns->first;
    const auto viewColumn = static_cast<std::ptrdiff_t>(visibleColumns->first - columns->destinationStart);
    for (int y = visibleRows->first; y < visibleRows->last; ++y) {
        const auto viewRow = static_cast<std::ptrdiff_t>(y - rows->destinationStart);
        ConvertRow(view + viewRow * viewStride + viewColumn, count,
                   destination.Row(y) + std::ptrdiff_t{visibleColumns->first} * destination.bytesPerPixel,
                   destination.bytesPerPixel, pack);
    }
    return TRUE;
}
