// The window's pixels as the screen draws them: the picture scaled into its place
// (platform/sdl/present), black bars around it, and over it a notice, one line of white text on
// a dark band near the bottom edge in the stand-in's 8x16 font, enlarged by a whole factor in a
// large window. It draws into any 32-bit surface, the window's or a test's own, and says which
// part it changed, so that only that part goes to the display. The picture is only read:
// nothing drawn over it reaches a screenshot, which is written from the picture.
//
// Limitations: the notice is one line of ASCII (other bytes show as boxes), cut where the
// surface is too narrow for it; in a surface too low for one line of the font it is not shown.
//
// Dependencies: SDL2 (surfaces); platform/gdi's 8x16 font; platform/sdl's picture scaler.
#pragma once

#include "platform/screen/screen.h"
#include "platform/sdl/present/picture_scaler.h"

#include <SDL.h>

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The scaler's description of a surface's pixels, where it can draw them; nullopt for any
// other than four bytes a pixel with a whole byte to each colour.
std::optional<WindowFormat> DrawableFormat(const SDL_PixelFormat& pixels);
// The 16-bit layout of a surface of two bytes a pixel that is drawn by a straight copy of the
// picture's pixels (platform/sdl/present/copy16.h), 5-6-5 or 5-5-5; nullopt for any other.
std::optional<ScreenFormat> CopiedFormat(const SDL_PixelFormat& pixels);
// Why a surface's pixels cannot be drawn, for a line on standard error.
std::string UndrawableReason(const SDL_PixelFormat& pixels);

// Where a notice of `length` characters goes in a surface of that size: its band, the font's
// factor, and how many of its characters fit. No band (all zero) for an empty notice or a
// surface too small for one character.
struct NoticeLayout {
    PictureRect band;
    int factor = 1;
    std::size_t characters = 0;
};
NoticeLayout LayOutNotice(int surfaceWidth, int surfaceHeight, std::size_t length);

// What a drawing changed: the whole surface, or only `rect`. `error` says why nothing was drawn.
struct SurfaceChange {
    bool whole = false;
    SDL_Rect rect{};
    std::string error;
};

class WindowDrawing {
public:
    explicit WindowDrawing(ScaleMode mode) : mode_(mode) {}

    // Draws the picture into the surface (black all over where it has no pixels) with the
    // notice over it (none when empty). Only the picture's rectangle and the notice's band are
    // drawn, unless the whole surface is asked for, or the picture's place or the notice's band
    // changed since the last drawing, when the bars are drawn too.
    SurfaceChange Draw(SDL_Surface& surface, const ScreenPicture& picture, const std::string& notice,
                       bool wholeSurface);

private:
    // Draw for a window of 15 or 16 bits a pixel.
    SurfaceChange DrawCopy(SDL_Surface& surface, const ScreenPicture& picture, const std::string& notice,
                           bool wholeSurface);

    ScaleMode mode_;
    PictureScaler scaler_;
    // Where a 16-bit window's picture was copied last.
    PictureRect copied_;
    // The band of the notice drawn last; empty when none was.
    PictureRect noticeBand_;
};

} // namespace platform
