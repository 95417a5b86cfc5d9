// The program's window: opened hidden, shown, closed, and switched between full-screen and a
// window. SDL's desktop full-screen shows it covering its monitor, which changes no display
// mode. With --windowed that same window is shown instead as a resizable, decorated window
// titled "Lumiblend", twice the picture's size or the largest whole multiple that fits the
// monitor's work area. Alt+Enter and F11 switch between the two at run time: only the window
// changes, so the program's surfaces and the fade go on. The pointer is hidden or
// shown as the program asks, in a window too: over the picture it is hidden, over the frame it
// shows.
//
// Limitations: one window. On X11 a full-screen window maps covering its monitor and asks for
// full-screen at its first focus (a window manager may put a window that maps full-screen on
// another monitor); under Weston's X window manager, which takes a window at 0,0 for one that
// asks for no place, the monitor at 0,0 is had only with the pointer on it (on Wayland itself
// any monitor is).
//
// Dependencies: SDL2 (windows, cursor); platform/sdl's monitors (the window's first size).
#include "platform/sdl/monitors.h"
#include "platform/sdl/sdl_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace platform {

bool SdlScreen::OpenWindow(int width, int height)
{
    if (!noDisplay_.empty()) {
        Report("cannot open a window: %s", noDisplay_.c_str());
        return false;
    }
    if (window_ != nullptr) {
        Report("cannot open a second window");
        return false;
    }
    // Hidden until shown, as a window without WS_VISIBLE is. A window of the desktop's size
    // covers its monitor in SDL's desktop full-screen, which changes no display mode; with
    // --windowed it is a window the user can move and resize instead. Any other size is the
    // borderless window the program asked for.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    const bool coversDesktop = width == desktopWidth_ && height == desktopHeight_;
    const bool fullScreen = coversDesktop && !windowed_;
    windowedPlaceKnown_ = !fullScreen;
    if (coversDesktop && windowed_) {
        const WindowSize size = ChooseProgramWindowSize(display_, PictureWidth, PictureHeight);
        width = size.width;
        height = size.height;
        flags |= SDL_WINDOW_RESIZABLE;
    } else {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    // An X window manager may put a window that maps full-screen where it likes (Weston's goes
    // on the monitor with the pointer); one that maps covering its monitor, and is made
    // full-screen once the window manager has it in hand, stays there. Its first focus says
    // so, and the program shows nothing before that. On Wayland SDL names the monitor in
    // asking for full-screen.
    fullScreenOnFocus_ = fullScreen && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    if (fullScreen && !fullScreenOnFocus_) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(display_),
                               SDL_WINDOWPOS_CENTERED_DISPLAY(display_), width, height, flags);
    if (window_ == nullptr) {
        Report("cannot open a window: %s", SDL_GetError());
        return false;
    }
    ChoosePacing();
    return true;
}

void SdlScreen::ShowWindow(bool visible)
{
    if (window_ == nullptr) {
        return;
    }
    if (visible) {
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        Draw();
    } else {
        SDL_HideWindow(window_);
    }
}

void SdlScreen::CloseWindow()
{
    ForgetPicture();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

void SdlScreen::SetCursorVisible(bool visible)
{
    if (videoStarted_) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void SdlScreen::ToggleFullScreen()
{
    if (window_ == nullptr) {
        return;
    }
    // Only the window changes: the mode and the program's surfaces stay as they are, so the
    // fade goes on through it.
    if (!FullScreen()) {
        SDL_GetWindowPosition(window_, &windowedPlace_.x, &windowedPlace_.y);
        SDL_GetWindowSize(window_, &windowedPlace_.w, &windowedPlace_.h);
        windowedPlaceKnown_ = true;
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Report("cannot make the window full-screen: %s", SDL_GetError());
        }
        return;
    }
    if (SDL_SetWindowFullscreen(window_, 0) != 0) {
        Report("cannot show the picture in a window: %s", SDL_GetError());
        return;
    }
    if (!windowedPlaceKnown_) {
        // Started full-screen: the window a --windowed start would have, on the monitor it
        // covered, one the user can move and resize.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
        const WindowSize size = ChooseProgramWindowSize(display, PictureWidth, PictureHeight);
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(display, &bounds);
        windowedPlace_ = {bounds.x + (bounds.w - size.width) / 2, bounds.y + (bounds.h - size.height) / 2,
                          size.width, size.height};
        windowedPlaceKnown_ = true;
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, SDL_TRUE);
    }
    SDL_SetWindowSize(window_, windowedPlace_.w, windowedPlace_.h);
    SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
}

} // namespace platform
