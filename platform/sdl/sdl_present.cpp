// The pictures the program flips, shown: each 16-bit picture converted and scaled in one pass
// (platform/sdl/present) straight into the window's own 32-bit surface, the largest size that
// keeps its aspect, centred on black bars, sharp, in whole multiples or smooth as --scale says,
// and only the rows of the picture's rectangle pushed to the display. The bars are drawn once
// per change of size, and then the whole window is pushed.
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
// picture may tear, as nothing synchronises with the display. Window surfaces of four bytes a
// pixel, a whole byte to each channel, are scaled into; those of 15 and 16 bits (5-5-5, 5-6-5)
// take a straight scaled copy of the picture's own pixels; on any other the mode is refused.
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
    if (!shots_.writer) {
        shots_.event = SDL_RegisterEvents(1);
        const Uint32 type = shots_.event;
        // Without an event of its own the outcome still comes, at the next look at the events.
        shots_.writer.emplace([type] {
            if (type != static_cast<Uint32>(-1)) {
                SDL_Event ready{};
                ready.type = type;
                SDL_PushEvent(&ready);
            }
        });
    }
    ++shots_.pending;
    shots_.writer->Take(present_.shown, std::time(nullptr));
}

void SdlScreen::CollectScreenshots()
{
    if (!shots_.writer) {
        return;
    }
    while (const std::optional<ScreenshotResult> outcome = shots_.writer->TakeOutcome()) {
        --shots_.pending;
        Report("%s", outcome->Line().c_str());
        shots_.notice = outcome->Notice();
        shots_.noticeEnds = MonotonicNanoseconds() + NoticeNanoseconds;
        // Shown at once, also while the fade is paused.
        DrawPicture(false);
    }
}

void SdlScreen::FinishScreenshots()
{
    // A shot taken just before the end is written and reported all the same; the writer goes
    // before SDL does, since its outcomes wake SDL's event queue.
    while (shots_.pending > 0) {
        shots_.writer->EndSoon();
        CollectScreenshots();
        if (shots_.pending > 0) {
            SDL_Delay(5);
        }
    }
    shots_.writer.reset();
}

bool SdlScreen::NoticeExpired()
{
    if (shots_.notice.empty() || MonotonicNanoseconds() < shots_.noticeEnds) {
        return false;
    }
    shots_.notice.clear();
    return true;
}

void SdlScreen::ChoosePacing()
{
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_.handle);
    const int refreshRate =
        display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    present_.clock.DisplayOpened(refreshRate);
}

bool SdlScreen::SetDisplayMode(int width, int height, int bitsPerPixel, ScreenFormat& format)
{
    if (window_.handle == nullptr || bitsPerPixel != 16 || width <= 0 || height <= 0) {
        return false;
    }
    // The window's pixels are known before the first picture, so that a surface the scaler
    // cannot draw refuses the mode instead of every picture.
    const SDL_Surface* surface = SDL_GetWindowSurface(window_.handle);
    if (surface == nullptr) {
        Report("cannot show pictures in the window: %s", SDL_GetError());
        return false;
    }
    if (!DrawableFormat(*surface->format) && !CopiedFormat(*surface->format)) {
        Report("cannot show pictures in the window: %s", UndrawableReason(*surface->format).c_str());
        return false;
    }
    ForgetPicture();
    present_.modeWidth = width;
    present_.modeHeight = height;
    format = Rgb565;
    present_.clock.ModeSet(MonotonicNanoseconds());
    return true;
}

void SdlScreen::RestoreDisplayMode()
{
    // A picture given back is read no more: nothing is waited for from here on, and the window
    // shows black.
    ForgetPicture();
    present_.modeWidth = 0;
    present_.modeHeight = 0;
    present_.clock.ModeGivenBack();
    Draw();
}

bool SdlScreen::PictureTaken()
{
    return present_.clock.PictureTaken(MonotonicNanoseconds());
}

void SdlScreen::WaitUntilPictureTaken()
{
    const std::int64_t takenAt = present_.clock.TakenAt();
    if (takenAt != 0 && present_.modeWidth != 0) {
        // One sleep to the refresh, at most a refresh long, resumed when a signal interrupts it.
        const timespec deadline{static_cast<time_t>(takenAt / 1'000'000'000),
                                static_cast<long>(takenAt % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
    }
    present_.clock.Waited();
}

void SdlScreen::Present(const ScreenPicture& picture)
{
    if (present_.modeWidth == 0 || picture.pixels == nullptr) {
        return;
    }
    present_.shown = picture;
    present_.shown.width = std::min(picture.width, present_.modeWidth);
    present_.shown.height = std::min(picture.height, present_.modeHeight);
    NoticeExpired();
    DrawPicture(false);
    present_.clock.Presented(MonotonicNanoseconds());
}

void SdlScreen::Draw()
{
    DrawPicture(true);
}

void SdlScreen::DrawPicture(bool wholeWindow)
{
    if (window_.handle == nullptr) {
        return;
    }
    // SDL makes the surface afresh after the window's size changed; otherwise this is the one
    // drawn last, bars and all.
    SDL_Surface* surface = SDL_GetWindowSurface(window_.handle);
    if (surface == nullptr) {
        ReportDrawFailure(SDL_GetError());
        return;
    }
    const SurfaceChange change = present_.drawing.Draw(*surface, present_.shown, shots_.notice, wholeWindow);
    if (!change.error.empty()) {
        ReportDrawFailure(change.error);
        return;
    }
    // Whole rows: the X server copies shared memory with a plain memcpy only where the rows
    // start at the left edge and span the image; the picture's rectangle alone takes its
    // general copy, which costs it more than the bars' few bytes more.
    const SDL_Rect rows{0, change.rect.y, surface->w, change.rect.h};
    const int updated = change.whole ? SDL_UpdateWindowSurface(window_.handle)
                                     : SDL_UpdateWindowSurfaceRects(window_.handle, &rows, 1);
    if (updated != 0) {
        ReportDrawFailure(SDL_GetError());
        return;
    }
    present_.drawFailure.clear();
}

void SdlScreen::ReportDrawFailure(const std::string& reason)
{
    // A window that cannot be drawn fails the same way at every refresh: the first time says it.
    if (reason != present_.drawFailure) {
        Report("cannot show the picture: %s", reason.c_str());
        present_.drawFailure = reason;
    }
}

void SdlScreen::ForgetPicture()
{
    present_.shown = ScreenPicture{};
}

} // namespace platform
