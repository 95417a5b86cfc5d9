// The pictures the program flips, shown: each 16-bit picture converted and scaled in one pass
// (platform/sdl/present) straight into the window's own 32-bit surface, the largest size that
// keeps its aspect, centred on black bars, sharp, in whole multiples or smooth as --scale says,
// and only the picture's rectangle pushed to the display. The bars are drawn once per change of
// size, and then the whole window is pushed.
// PrintScreen and F12 write the picture last handed over, 640x480, as a PNG
// (platform/sdl/screenshot).
//
// The window's surface is SDL's own framebuffer for the window. On X11 it is memory shared with
// the X server (MIT-SHM), which an update copies from: no renderer, no OpenGL. On Wayland SDL
// 2.26 has no framebuffer of its own: the surface is kept in memory and each update uploads it
// whole into a streaming texture of a renderer SDL makes for the window (OpenGL ES or OpenGL)
// and presents that, so there the processor's share is the upload.
//
// Pictures are taken at the display's refresh (its mode's rate; 60 Hz where it reports none).
// Updating a window's surface never waits for the vertical blank, so the refreshes are kept by
// the clock: a picture presented is taken at the next refresh time, and waiting for it sleeps
// until then. Asked not to wait for the display, the screen takes every picture at once.
//
// Limitations: the display mode is never really changed: any mode is shown by scaling, always
// in the 5-6-5 layout. The refresh rate is the one of the monitor the window opened on. A
// picture may tear, as nothing synchronises with the display. Only window surfaces of four
// bytes a pixel, a whole byte to each channel, are drawn; on any other the mode is refused.
//
// Dependencies: SDL2 (window surfaces, display modes); the monotonic clock; platform/sdl's
// picture scaler, refresh clock and screenshots.
#include "platform/sdl/present/picture_scaler.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include <time.h>

namespace platform {

namespace {

// The scaler's description of a surface's pixels, where it can draw them.
std::optional<WindowFormat> DrawableFormat(const SDL_PixelFormat& pixels)
{
    const WindowFormat format{pixels.BytesPerPixel, pixels.Rshift, pixels.Gshift, pixels.Bshift};
    const bool wholeBytes = pixels.Rloss == 0 && pixels.Gloss == 0 && pixels.Bloss == 0;
    if (!wholeBytes || !CanDraw(format)) {
        return std::nullopt;
    }
    return format;
}

std::string Unsupported(const SDL_PixelFormat& pixels)
{
    return std::string("the window's pixels (") + SDL_GetPixelFormatName(pixels.format) +
           ") are not four bytes with a byte to each colour";
}

} // namespace

ScaleMode ScaleModeOf(PictureScale scale)
{
    switch (scale) {
    case PictureScale::Integer: return ScaleMode::Integer;
    case PictureScale::Smooth: return ScaleMode::Smooth;
    case PictureScale::Sharp: break;
    }
    return ScaleMode::Sharp;
}

std::int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void SdlScreen::SaveScreenshot()
{
    const ScreenshotResult result = TakeScreenshot(shown_);
    if (result.written) {
        Report("screenshot written to %s", result.path.c_str());
    } else {
        Report("cannot take a screenshot: %s", result.error.c_str());
    }
}

void SdlScreen::ChoosePacing()
{
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    const int refreshRate =
        display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    clock_.DisplayOpened(refreshRate, false);
}

bool SdlScreen::SetDisplayMode(int width, int height, int bitsPerPixel, ScreenFormat& format)
{
    if (window_ == nullptr || bitsPerPixel != 16 || width <= 0 || height <= 0) {
        return false;
    }
    // The window's pixels are known before the first picture, so that a surface the scaler
    // cannot draw refuses the mode instead of every picture.
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        Report("cannot show pictures in the window: %s", SDL_GetError());
        return false;
    }
    if (!DrawableFormat(*surface->format)) {
        Report("cannot show pictures in the window: %s", Unsupported(*surface->format).c_str());
        return false;
    }
    ForgetPicture();
    modeWidth_ = width;
    modeHeight_ = height;
    format = Rgb565;
    clock_.ModeSet(MonotonicNanoseconds());
    return true;
}

void SdlScreen::RestoreDisplayMode()
{
    // A picture given back is read no more: nothing is waited for from here on, and the window
    // shows black.
    ForgetPicture();
    modeWidth_ = 0;
    modeHeight_ = 0;
    clock_.ModeGivenBack();
    Draw();
}

bool SdlScreen::PictureTaken()
{
    return clock_.PictureTaken(MonotonicNanoseconds());
}

void SdlScreen::WaitUntilPictureTaken()
{
    const std::int64_t takenAt = clock_.TakenAt();
    if (takenAt != 0 && modeWidth_ != 0) {
        // One sleep to the refresh, at most a refresh long, resumed when a signal interrupts it.
        const timespec deadline{static_cast<time_t>(takenAt / 1'000'000'000),
                                static_cast<long>(takenAt % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
    }
    clock_.Waited();
}

void SdlScreen::Present(const ScreenPicture& picture)
{
    if (modeWidth_ == 0 || picture.pixels == nullptr) {
        return;
    }
    shown_ = picture;
    shown_.width = std::min(picture.width, modeWidth_);
    shown_.height = std::min(picture.height, modeHeight_);
    DrawPicture(false);
    clock_.Presented(MonotonicNanoseconds());
}

void SdlScreen::Draw()
{
    DrawPicture(true);
}

void SdlScreen::DrawPicture(bool wholeWindow)
{
    if (window_ == nullptr) {
        return;
    }
    // SDL makes the surface afresh after the window's size changed; otherwise this is the one
    // drawn last, bars and all.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        ReportDrawFailure(SDL_GetError());
        return;
    }
    const std::optional<WindowFormat> format = DrawableFormat(*surface->format);
    if (!format) {
        ReportDrawFailure(Unsupported(*surface->format));
        return;
    }
    bool whole = wholeWindow;
    PictureRect place;
    if (shown_.pixels != nullptr) {
        const ScaleSetup setup{shown_.width, shown_.height, shown_.format, surface->w,
                               surface->h,   *format,       scaleMode_};
        if (!scaler_.Prepared() || !(scaler_.Setup() == setup)) {
            whole = true;
            if (!scaler_.Prepare(setup)) {
                ReportDrawFailure("a window of " + std::to_string(surface->w) + "x" +
                                  std::to_string(surface->h) + " pixels is too large to draw");
                return;
            }
        }
        place = scaler_.Placed();
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        ReportDrawFailure(SDL_GetError());
        return;
    }
    const PixelView<std::uint32_t> pixels{
        static_cast<std::uint32_t*>(surface->pixels), surface->pitch, surface->w, surface->h, {}};
    if (whole) {
        DrawBars(pixels, place, *format);
    }
    if (shown_.pixels != nullptr) {
        scaler_.Scale(shown_, pixels);
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    const SDL_Rect changed{place.x, place.y, place.width, place.height};
    const int updated =
        whole ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
    if (updated != 0) {
        ReportDrawFailure(SDL_GetError());
        return;
    }
    drawFailure_.clear();
}

void SdlScreen::ReportDrawFailure(const std::string& reason)
{
    // A window that cannot be drawn fails the same way at every refresh: the first time says it.
    if (reason != drawFailure_) {
        Report("cannot show the picture: %s", reason.c_str());
        drawFailure_ = reason;
    }
}

void SdlScreen::ForgetPicture()
{
    shown_ = ScreenPicture{};
}

} // namespace platform
