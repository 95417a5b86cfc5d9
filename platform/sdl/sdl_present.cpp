// The pictures the program flips, shown: widened from 16 to 32 bits into a texture, scaled by
// SDL to the largest size that keeps their aspect (afresh whenever the window's size changes),
// and centred on black. PrintScreen and F12 write the picture last handed over, 640x480, as a
// PNG (platform/sdl/screenshot).
//
// Pictures are taken at the display's refresh (its mode's rate; 60 Hz where it reports none).
// Where the renderer really synchronises with the display, presenting waits for its vertical
// blank, so nothing tears, and the picture is taken when presenting returns. Elsewhere (SDL's
// software renderer, or an OpenGL that has no swap interval, as under Xvfb) the screen keeps
// the refresh by the clock: a picture presented is taken at the next refresh time, and waiting
// for it sleeps until then. Asked not to wait for the display, the screen takes every picture
// at once and presents each as soon as it is handed over.
//
// Limitations: the display mode is never really changed: any mode is shown by scaling, always
// in the 5-6-5 layout. The refresh rate is the one of the monitor the window opened on. Without
// a renderer that synchronises, or without waiting for the display, a picture may tear.
//
// Dependencies: SDL2 (renderer, textures, display modes); the monotonic clock;
// platform/sdl's conversion, scaling choice and screenshots.
#include "platform/kernel/diagnostics.h"
#include "platform/sdl/convert.h"
#include "platform/sdl/scaling.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <time.h>

namespace platform {

namespace {

// Presents after a mode is set until it is clear whether presenting really waits.
constexpr int PresentsToTrustTheDriver = 30;

} // namespace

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
        Report("screenshot written to %s", Quoted(result.path.native()).c_str());
    } else {
        Report("cannot take a screenshot: %s", result.error.c_str());
    }
}

void SdlScreen::ChoosePacing()
{
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    const int refreshRate =
        display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
            ? mode.refresh_rate
            : 60;
    refreshNanoseconds_ = 1'000'000'000 / refreshRate;
    presentWaits_ = false;
    SDL_RendererInfo info;
    if (waitForDisplay_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
        SDL_RenderSetVSync(renderer_, 1) == 0) {
        // SDL reports the flag for a synchronisation it only simulates; for OpenGL the swap
        // interval tells, and the software renderer never has one.
        presentWaits_ = DrawsWithOpenGl(info.name) ? SDL_GL_GetSwapInterval() != 0
                                                   : std::strcmp(info.name, "software") != 0;
        if (!presentWaits_) {
            SDL_RenderSetVSync(renderer_, 0);
        }
    }
}

bool SdlScreen::SetDisplayMode(int width, int height, int bitsPerPixel, ScreenFormat& format)
{
    if (renderer_ == nullptr || bitsPerPixel != 16 || width <= 0 || height <= 0) {
        return false;
    }
    DestroyTextures();
    picture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (picture_ == nullptr) {
        Report("cannot show pictures of %dx%d: %s", width, height, SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    modeWidth_ = width;
    modeHeight_ = height;
    outputWidth_ = 0; // the scaling is chosen afresh at the next drawing
    format = ScreenFormat{0xF800, 0x07E0, 0x001F};
    firstRefresh_ = MonotonicNanoseconds();
    pictureTakenAt_ = 0;
    presentsCounted_ = 0;
    return true;
}

void SdlScreen::RestoreDisplayMode()
{
    // A picture given back is read no more: nothing is waited for from here on, and no
    // screenshot can be taken of it.
    DestroyTextures();
    pictureTakenAt_ = 0;
    if (renderer_ != nullptr) {
        Draw();
    }
}

bool SdlScreen::PictureTaken()
{
    if (pictureTakenAt_ != 0 && MonotonicNanoseconds() >= pictureTakenAt_) {
        pictureTakenAt_ = 0;
    }
    return pictureTakenAt_ == 0;
}

void SdlScreen::WaitUntilPictureTaken()
{
    if (pictureTakenAt_ == 0 || picture_ == nullptr) {
        pictureTakenAt_ = 0;
        return;
    }
    // One sleep to the refresh, at most a refresh long, resumed when a signal interrupts it.
    const timespec deadline{static_cast<time_t>(pictureTakenAt_ / 1'000'000'000),
                            static_cast<long>(pictureTakenAt_ % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    pictureTakenAt_ = 0;
}

void SdlScreen::Present(const ScreenPicture& picture)
{
    if (picture_ == nullptr || picture.pixels == nullptr) {
        return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) {
        Report("cannot show the picture: %s", SDL_GetError());
        return;
    }
    shown_ = picture;
    shown_.width = std::min(picture.width, modeWidth_);
    shown_.height = std::min(picture.height, modeHeight_);
    ConvertRgb565ToArgb8888(shown_.pixels, shown_.pitch, static_cast<std::uint32_t*>(pixels), pitch,
                            shown_.width, shown_.height);
    SDL_UnlockTexture(picture_);
    Draw();

    // A renderer that synchronises has waited for the display in presenting; otherwise the
    // picture is taken at the first refresh after now, on the display's cadence.
    const std::int64_t now = MonotonicNanoseconds();
    if (presentWaits_ && ++presentsCounted_ == 1) {
        firstCountedPresent_ = now;
    } else if (presentWaits_ && presentsCounted_ == PresentsToTrustTheDriver) {
        // A driver that takes a swap interval and still presents at once (it is switched off
        // in its settings) would let the pictures go as fast as they are made: by the clock,
        // then. Waiting ones take a refresh each, less the few a driver may queue.
        presentWaits_ = now - firstCountedPresent_ >= (PresentsToTrustTheDriver / 2) * refreshNanoseconds_;
    }
    if (waitForDisplay_ && !presentWaits_) {
        const std::int64_t since = now - firstRefresh_;
        pictureTakenAt_ = firstRefresh_ + (since / refreshNanoseconds_ + 1) * refreshNanoseconds_;
    }
}

void SdlScreen::Draw()
{
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    if (picture_ != nullptr && (outputWidth != outputWidth_ || outputHeight != outputHeight_)) {
        Rescale(outputWidth, outputHeight);
    }
    const bool hasPicture = shown_.pixels != nullptr;
    SDL_Texture* source = picture_;
    if (hasPicture && prescaled_ != nullptr) {
        SDL_SetRenderTarget(renderer_, prescaled_);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        source = prescaled_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (hasPicture) {
        const SDL_Rect place{scaling_.x, scaling_.y, scaling_.width, scaling_.height};
        SDL_RenderCopy(renderer_, source, nullptr, &place);
    }
    SDL_RenderPresent(renderer_);
}

void SdlScreen::Rescale(int outputWidth, int outputHeight)
{
    outputWidth_ = outputWidth;
    outputHeight_ = outputHeight;
    scaling_ = ChooseScaling(outputWidth, outputHeight, modeWidth_, modeHeight_);
    if (prescaled_ != nullptr) {
        SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
    }
    if (!scaling_.integer && scaling_.prescale > 1 && SDL_RenderTargetSupported(renderer_)) {
        // Without it (no render targets, or too large a texture) the picture is filtered
        // straight into place: softer, still the right size.
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       modeWidth_ * scaling_.prescale, modeHeight_ * scaling_.prescale);
    }
    if (prescaled_ != nullptr) {
        SDL_SetTextureBlendMode(prescaled_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    SDL_SetTextureScaleMode(picture_, scaling_.integer || prescaled_ != nullptr ? SDL_ScaleModeNearest
                                                                                : SDL_ScaleModeLinear);
}

void SdlScreen::DestroyTextures()
{
    if (prescaled_ != nullptr) {
        SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
    }
    if (picture_ != nullptr) {
        SDL_DestroyTexture(picture_);
        picture_ = nullptr;
    }
    shown_ = ScreenPicture{};
}

} // namespace platform
