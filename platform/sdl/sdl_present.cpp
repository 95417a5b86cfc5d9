// The pictures the program flips, shown: each 16-bit picture converted and scaled in one pass
// (platform/sdl/present) straight into the window's own 32-bit surface, the largest size that
// keeps its aspect, centred on black bars, sharp, in whole multiples or smooth as --scale says,
// and only the picture's rectangle pushed to the display. The bars are drawn once per change of
// size, and then the whole window is pushed.
// PrintScreen and F12 write the picture last handed over, 640x480, as a PNG, on a thread of its
// own (platform/sdl/screenshot); the event loop reports each outcome on standard error and
// shows it for two seconds as a notice over the picture (platform/sdl/window_drawing.h), never
// in the file, also while the fade is paused.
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
// Dependencies: SDL2 (window surfaces, display modes, user events); the monotonic clock;
// platform/sdl's window drawing, refresh clock and screenshots.
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/sdl/window_drawing.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <optional>

#include <time.h>

namespace platform {

namespace {

// Long enough to read a file's name, short enough not to be in the way.
constexpr std::int64_t NoticeNanoseconds = 2'000'000'000;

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
    if (!screenshots_) {
        screenshotEvent_ = SDL_RegisterEvents(1);
        const Uint32 type = screenshotEvent_;
        // Without an event of its own the outcome still comes, at the next look at the events.
        screenshots_.emplace([type] {
            if (type != static_cast<Uint32>(-1)) {
                SDL_Event ready{};
                ready.type = type;
                SDL_PushEvent(&ready);
            }
        });
    }
    ++shotsPending_;
    screenshots_->Take(shown_, std::time(nullptr));
}

void SdlScreen::CollectScreenshots()
{
    if (!screenshots_) {
        return;
    }
    while (const std::optional<ScreenshotResult> outcome = screenshots_->TakeOutcome()) {
        --shotsPending_;
        Report("%s", outcome->Line().c_str());
        notice_ = outcome->Notice();
        noticeEnds_ = MonotonicNanoseconds() + NoticeNanoseconds;
        // Shown at once, also while the fade is paused.
        DrawPicture(false);
    }
}

void SdlScreen::FinishScreenshots()
{
    // A shot taken just before the end is written and reported all the same; the writer goes
    // before SDL does, since its outcomes wake SDL's event queue.
    while (shotsPending_ > 0) {
        screenshots_->EndSoon();
        CollectScreenshots();
        if (shotsPending_ > 0) {
            SDL_Delay(5);
        }
    }
    screenshots_.reset();
}

bool SdlScreen::NoticeExpired()
{
    if (notice_.empty() || MonotonicNanoseconds() < noticeEnds_) {
        return false;
    }
    notice_.clear();
    return true;
}

void SdlScreen::ChoosePacing()
{
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    const int refreshRate =
        display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    clock_.DisplayOpened(refreshRate);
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
        Report("cannot show pictures in the window: %s", UndrawableReason(*surface->format).c_str());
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
    NoticeExpired();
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
    const SurfaceChange change = drawing_.Draw(*surface, shown_, notice_, wholeWindow);
    if (!change.error.empty()) {
        ReportDrawFailure(change.error);
        return;
    }
    const int updated = change.whole ? SDL_UpdateWindowSurface(window_)
                                     : SDL_UpdateWindowSurfaceRects(window_, &change.rect, 1);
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
