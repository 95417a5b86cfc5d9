/*
 * Paints one frame into an SDL surface: black bars, the picture, then a notice band on top. Draw
 * sends surfaces of two bytes a pixel to DrawCopy, which copies pixels straight across, and the
 * others through the scaler. Both paths work out the notice's band before touching pixels, since a
 * band that differs from the remembered one forces a whole repaint. The surface is locked only
 * around the painting, and the new band is remembered after it. The caller gets back either a
 * whole-surface flag or one rectangle enclosing picture and band.
 */
#include "platform/sdl/window_drawing.h"

#include "platform/gdi/font_8x16.h"
#include "platform/sdl/present/copy16.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// Light on dark, so that it reads over any picture.
constexpr Rgb8 NoticeText{255, 255, 255};
constexpr Rgb8 NoticeBand{24, 24, 24};

// The font's own size suits a window of the picture's height; larger ones take the whole
// factor of their height over it.
constexpr int NoticeHeightPerFactor = 480;

bool Empty(const PictureRect& rect)
{
    return rect.width <= 0 || rect.height <= 0;
}

SDL_Rect Sdl(const PictureRect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

// Does no clipping of its own, so the rectangle must already lie inside the surface. LayOutNotice
// keeps the band and its glyphs within those bounds.
template <typename Pixel>
void Fill(const PixelView<Pixel>& pixels, const PictureRect& rect, Pixel value)
{
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        Pixel* row = pixels.Row(y) + rect.x;
        std::fill(row, row + rect.width, value);
    }
}

// The window's pixel of a colour, in 32 bits or in 16.
std::uint32_t PixelOf(Rgb8 colour, const WindowFormat& format)
{
    // Two overloads, chosen by the format's type, let DrawNotice be written once for both pixel
    // sizes.
    return WindowPixel(colour, format);
}
std::uint16_t PixelOf(Rgb8 colour, const ScreenFormat& format)
{
    return PackPixel(colour, format);
}

template <typename Pixel, typename Format>
void DrawNotice(const PixelView<Pixel>& pixels, const NoticeLayout& layout, const std::string& text,
                const Format& format)
{
    Fill(pixels, layout.band, PixelOf(NoticeBand, format));
    const Pixel white = PixelOf(NoticeText, format);
    // Recovers the padding LayOutNotice built into the band's height: at factor 2 the band is 48
    // high and the glyphs 32, which leaves 8 on each side.
    const int padding = (layout.band.height - GlyphHeight * layout.factor) / 2;
    const int left = layout.band.x + padding;
    const int top = layout.band.y + padding;
    for (std::size_t i = 0; i < layout.characters; ++i) {
        // Through unsigned char, because a byte above 127 could otherwise become a negative index.
        const Glyph& glyph = GlyphOf(static_cast<unsigned char>(text[i]));
        const int x = left + static_cast<int>(i) * GlyphWidth * layout.factor;
        for (int row = 0; row < GlyphHeight; ++row) {
            for (int column = 0; column < GlyphWidth; ++column) {
                // The top bit of a font row is its leftmost pixel. Each set bit becomes a square
                // of factor by factor pixels.
                if ((glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) != 0) {
                    Fill(
                        pixels,
                        {x + column * layout.factor, top + row * layout.factor, layout.factor, layout.factor},
                        white);
                }
            }
        }
    }
}

} // namespace

std::optional<WindowFormat> DrawableFormat(const SDL_PixelFormat& pixels)
{
    const WindowFormat format{pixels.BytesPerPixel, pixels.Rshift, pixels.Gshift, pixels.Bshift};
    // SDL's loss is how many bits a colour falls short of eight, so a 5-bit channel has a loss of
    // 3 and is refused here.
    const bool wholeBytes = pixels.Rloss == 0 && pixels.Gloss == 0 && pixels.Bloss == 0;
    if (!wholeBytes || !CanDraw(format)) {
        return std::nullopt;
    }
    return format;
}

std::string UndrawableReason(const SDL_PixelFormat& pixels)
{
    if (pixels.BitsPerPixel <= 8) {
        // A palette of 256: the program's own pictures, 16-bit, could never be shown.
        return "the desktop shows only 256 colours; Lumiblend needs 15-bit colour or more";
    }
    return std::string("the window's pixels (") + SDL_GetPixelFormatName(pixels.format) +
           ") are neither four bytes with a byte to each colour nor 5-6-5 or 5-5-5";
}

NoticeLayout LayOutNotice(int surfaceWidth, int surfaceHeight, std::size_t length)
{
    if (length == 0) {
        return {};
    }
    // A window too narrow for the whole line at its factor takes a smaller one before the line
    // is cut. Padding is a quarter of a character's width each side.
    int factor = std::max(1, surfaceHeight / NoticeHeightPerFactor);
    // The extra character stands for the padding, half a character at each end. With 20 characters
    // at factor 2 the line needs 21 * 8 * 2 = 336 pixels; a surface 200 wide drops to factor 1,
    // which needs 168.
    const auto lineWidth = [length](int f) { return static_cast<long long>(length + 1) * GlyphWidth * f; };
    while (factor > 1 && lineWidth(factor) > surfaceWidth) {
        --factor;
    }
    const int padding = GlyphWidth * factor / 2;
    const int room = surfaceWidth - 2 * padding;
    const int bandHeight = GlyphHeight * factor + 2 * padding;
    // At factor 1 this asks for a surface at least 16 wide and 24 high.
    if (room < GlyphWidth * factor || bandHeight > surfaceHeight) {
        return {};
    }
    NoticeLayout layout;
    layout.factor = factor;
    // A surface 100 wide has room for 92 pixels of text, so 11 characters are kept and the rest
    // are cut.
    layout.characters = std::min(length, static_cast<std::size_t>(room / (GlyphWidth * factor)));
    layout.band.width = static_cast<int>(layout.characters) * GlyphWidth * factor + 2 * padding;
    layout.band.height = bandHeight;
    layout.band.x = (surfaceWidth - layout.band.width) / 2;
    // Half a band above the bottom edge, where the window has the room.
    layout.band.y = std::max(0, surfaceHeight - bandHeight - bandHeight / 2);
    return layout;
}

SurfaceChange WindowDrawing::Draw(SDL_Surface& surface, const ScreenPicture& picture,
                                  const std::string& notice, bool wholeSurface)
{
    if (surface.format->BytesPerPixel == 2) {
        return DrawCopy(surface, picture, notice, wholeSurface);
    }
    SurfaceChange change;
    const std::optional<WindowFormat> format = DrawableFormat(*surface.format);
    if (!format) {
        change.error = UndrawableReason(*surface.format);
        return change;
    }
    change.whole = wholeSurface;
    PictureRect place;
    if (picture.pixels != nullptr) {
        const ScaleSetup setup{picture.width, picture.height, picture.format, surface.w,
                               surface.h,     *format,        mode_};
        // The scaler is prepared again only when the sizes, a pixel format or the mode differ from
        // its last setup. The picture may then land elsewhere, so the bars are redrawn too.
        if (!scaler_.Prepared() || !(scaler_.Setup() == setup)) {
            change.whole = true;
            if (!scaler_.Prepare(setup)) {
                change.error = "a window of " + std::to_string(surface.w) + "x" + std::to_string(surface.h) +
                               " pixels is too large to draw";
                return change;
            }
        }
        place = scaler_.Placed();
    } else {
        change.whole = true;
    }
    const NoticeLayout layout = LayOutNotice(surface.w, surface.h, notice.size());
    // A band that moved or went leaves pixels only a whole drawing puts right.
    if (!(layout.band == noticeBand_)) {
        change.whole = true;
    }
    // A failed lock returns before noticeBand_ is updated, so the next call still compares with
    // the band that was really drawn.
    if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) {
        change.error = SDL_GetError();
        return change;
    }
    const PixelView<std::uint32_t> pixels{
        static_cast<std::uint32_t*>(surface.pixels), surface.pitch, surface.w, surface.h, {}};
    if (change.whole) {
        DrawBars(pixels, place, *format);
    }
    // A failure is recorded without returning, because the surface still has to be unlocked below.
    if (picture.pixels != nullptr && !scaler_.Scale(picture, pixels)) {
        change.error = "the picture's rows are off their pixels' alignment";
    }
    // Drawn after the picture so that it stays on top. A new text of equal length keeps the same
    // band, and the band's fill covers the old letters.
    if (!Empty(layout.band)) {
        DrawNotice(pixels, layout, notice, *format);
    }
    if (SDL_MUSTLOCK(&surface)) {
        SDL_UnlockSurface(&surface);
    }
    noticeBand_ = layout.band;
    const SDL_Rect placed = Sdl(place);
    const SDL_Rect band = Sdl(layout.band);
    // SDL_UnionRect passes over an empty rectangle, so without a notice the result is the
    // picture's place alone, not one stretched to the corner at 0,0.
    SDL_UnionRect(&placed, &band, &change.rect);
    return change;
}

SurfaceChange WindowDrawing::DrawCopy(SDL_Surface& surface, const ScreenPicture& picture,
                                      const std::string& notice, bool wholeSurface)
{
    SurfaceChange change;
    const std::optional<ScreenFormat> format = CopiedFormat(*surface.format);
    if (!format) {
        change.error = UndrawableReason(*surface.format);
        return change;
    }
    // No scaler setup exists on this path to reveal a change, so the place is worked out on every
    // call and compared with copied_.
    const PictureRect place =
        picture.pixels != nullptr
            ? PlacePicture(picture.width, picture.height, surface.w, surface.h, mode_).rect
            : PictureRect{};
    const NoticeLayout layout = LayOutNotice(surface.w, surface.h, notice.size());
    // The bars again where anything moved, went, or was never drawn.
    change.whole =
        wholeSurface || picture.pixels == nullptr || !(place == copied_) || !(layout.band == noticeBand_);
    if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) {
        change.error = SDL_GetError();
        return change;
    }
    const PixelView<std::uint16_t> pixels{static_cast<std::uint16_t*>(surface.pixels), surface.pitch,
                                          surface.w, surface.h, *format};
    if (change.whole) {
        // Zero is black in either 16-bit layout. The fill also covers the picture's place, so it
        // must come before the copy.
        Fill(pixels, {0, 0, surface.w, surface.h}, std::uint16_t{0});
    }
    if (picture.pixels != nullptr) {
        CopyPicture16(picture, pixels, place);
    }
    if (!Empty(layout.band)) {
        DrawNotice(pixels, layout, notice, *format);
    }
    if (SDL_MUSTLOCK(&surface)) {
        SDL_UnlockSurface(&surface);
    }
    copied_ = place;
    noticeBand_ = layout.band;
    const SDL_Rect placed = Sdl(place);
    const SDL_Rect band = Sdl(layout.band);
    SDL_UnionRect(&placed, &band, &change.rect);
    return change;
}

std::optional<ScreenFormat> CopiedFormat(const SDL_PixelFormat& pixels)
{
    const ScreenFormat format{pixels.Rmask, pixels.Gmask, pixels.Bmask};
    // The masks do not tell how wide a pixel is, so the byte count is checked as well.
    if (pixels.BytesPerPixel != 2 || !CopiesInto(format)) {
        return std::nullopt;
    }
    return format;
}

} // namespace platform
