// The program's window: opened hidden, shown, closed, and switched between full-screen and a
// window. SDL's desktop full-screen shows it covering its monitor, which changes no display
// mode. With --windowed that same window is shown instead as a resizable, decorated window
// titled "Lumiblend", the largest of the picture's aspect whose frame fits the monitor's work
// area (a whole multiple of its size with --scale=integer). Alt+Enter and F11 switch between the two at run time: only the window
// changes, so the program's surfaces and the fade go on. The pointer is hidden or
// shown as the program asks, in a window too: over the picture it is hidden, over the frame it
// shows.
//
// Limitations: one window. On X11 a full-screen window maps covering its monitor and asks for
// full-screen at its first focus (a window manager may put a window that maps full-screen on
// another monitor); under Weston's X window manager, which takes a window at 0,0 for one that
// asks for no place, the monitor at 0,0 is had only with the pointer on it (on Wayland itself
// any monitor is, and without --display the one the compositor maps a window on, under the
// pointer). With no window manager on X11 (a kiosk started by xinit) nobody answers a
// request for full-screen, so the window itself covers its monitor, borderless. On Wayland a
// window, as opposed to full-screen, goes where the compositor puts it: a client cannot place
// it.
//
// Dependencies: SDL2 (windows, cursor); platform/sdl's monitors (the window's first place) and
// the X desktop (whether a window manager runs).
#include "platform/sdl/monitors.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/sdl/x11_desktop.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace platform {

bool SdlScreen::OpenWindow(int width, int height)
{
    if (!desktop_.noDisplay.empty()) {
        Report("cannot open a window: %s", desktop_.noDisplay.c_str());
        return false;
    }
    if (window_.handle != nullptr) {
        Report("cannot open a second window");
        return false;
    }
    // Hidden until shown, as a window without WS_VISIBLE is. A window of the desktop's size
    // covers its monitor in SDL's desktop full-screen, which changes no display mode; with
    // --windowed it is a window the user can move and resize instead. Any other size is the
    // borderless window the program asked for.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    const bool coversDesktop = width == desktop_.width && height == desktop_.height;
    const bool fullScreen = coversDesktop && !window_.windowed;
    window_.windowedPlace.reset();
    // Centred on the monitor; a --windowed window, frame and all, in the monitor's work area.
    // On Wayland the compositor places a window, whatever is asked.
    int x = SDL_WINDOWPOS_CENTERED_DISPLAY(desktop_.monitor);
    int y = x;
    window_.fitToFrame = coversDesktop && window_.windowed;
    if (window_.fitToFrame) {
        const WindowPlace place = ChooseProgramWindowPlace(desktop_.monitor, AssumedFrame, PictureWidth,
                                                           PictureHeight, window_.sizes);
        x = place.x;
        y = place.y;
        width = place.width;
        height = place.height;
        flags |= SDL_WINDOW_RESIZABLE;
    } else {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    // An X window manager may put a window that maps full-screen where it likes (Weston's goes
    // on the monitor with the pointer); one that maps covering its monitor, and is made
    // full-screen once the window manager has it in hand, stays there. Its first focus says
    // so, and the program shows nothing before that. On Wayland SDL names the monitor in
    // asking for full-screen; but a client learns which monitor holds the pointer only once it
    // has a window there, so without --display the window maps where the compositor puts it
    // (on the pointer's monitor) and covers that monitor at its first focus.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool onFirstFocus =
        std::strcmp(driver, "x11") == 0 || (std::strcmp(driver, "wayland") == 0 && !desktop_.monitorNamed);
    window_.cover = !fullScreen ? Cover::None : onFirstFocus ? Cover::OnFirstFocus : Cover::BySdl;
    if (window_.cover == Cover::BySdl) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_.handle = SDL_CreateWindow(WindowTitle, x, y, width, height, flags);
    if (window_.handle == nullptr) {
        Report("cannot open a window: %s", SDL_GetError());
        return false;
    }
    ChoosePacing();
    return true;
}

void SdlScreen::ShowWindow(bool visible)
{
    if (window_.handle == nullptr) {
        return;
    }
    if (visible) {
        SDL_ShowWindow(window_.handle);
        SDL_RaiseWindow(window_.handle);
        if (window_.fitToFrame) {
            window_.fitToFrame = false;
            FitToFrame();
        }
        Draw();
    } else {
        SDL_HideWindow(window_.handle);
    }
}

void SdlScreen::CloseWindow()
{
    ForgetPicture();
    if (window_.handle != nullptr) {
        SDL_DestroyWindow(window_.handle);
        window_.handle = nullptr;
    }
}

void SdlScreen::SetCursorVisible(bool visible)
{
    if (desktop_.videoStarted) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void SdlScreen::FitToFrame()
{
    // The frame is known once the window manager has framed the window, which it does before it
    // maps it; until then the window was sized for a frame assumed. No frame at all is an
    // answer too: without a window manager the window may take the whole work area.
    SDL_PumpEvents();
    WindowFrame frame;
    if (SDL_GetWindowBordersSize(window_.handle, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) {
        return;
    }
    const WindowPlace place =
        ChooseProgramWindowPlace(desktop_.monitor, frame, PictureWidth, PictureHeight, window_.sizes);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_.handle, &width, &height);
    if (place.width != width || place.height != height) {
        SDL_SetWindowSize(window_.handle, place.width, place.height);
        SDL_SetWindowPosition(window_.handle, place.x, place.y);
    }
}

void SdlScreen::ChangeCover(CoverStep step)
{
    if (window_.handle == nullptr) {
        return;
    }
    Cover& cover = window_.cover;
    if (cover == Cover::None && (SDL_GetWindowFlags(window_.handle) & SDL_WINDOW_FULLSCREEN) != 0) {
        // Made full-screen by someone else (the window manager's own key): SDL says so.
        cover = Cover::BySdl;
    }
    switch (step) {
    case CoverStep::FirstFocus:
        if (cover == Cover::OnFirstFocus) {
            CoverMonitor();
        }
        return;
    case CoverStep::Toggle:
        // Only the window changes: the mode and the program's surfaces stay as they are, so the
        // fade goes on through it.
        if (cover != Cover::None) {
            UncoverMonitor();
            return;
        }
        SDL_Rect place{};
        SDL_GetWindowPosition(window_.handle, &place.x, &place.y);
        SDL_GetWindowSize(window_.handle, &place.w, &place.h);
        window_.windowedPlace = place;
        window_.windowedBordered = (SDL_GetWindowFlags(window_.handle) & SDL_WINDOW_BORDERLESS) == 0;
        CoverMonitor();
        return;
    }
}

void SdlScreen::CoverMonitor()
{
    window_.cover = Cover::None;
    if (!IsXWindowWithoutWindowManager(window_.handle)) {
        // An X window manager is asked straight away; elsewhere SDL asks.
        if (RequestXFullScreen(window_.handle, true)) {
            window_.cover = Cover::ByRequest;
        } else if (SDL_SetWindowFullscreen(window_.handle, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
            window_.cover = Cover::BySdl;
        } else {
            Report("cannot make the window full-screen: %s", SDL_GetError());
        }
        return;
    }
    // No window manager to answer a request for full-screen: the window itself takes the
    // monitor's place and size, borderless, as the full-screen start does.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.handle));
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0) {
        Report("cannot make the window full-screen: %s", SDL_GetError());
        return;
    }
    SDL_SetWindowBordered(window_.handle, SDL_FALSE);
    SDL_SetWindowPosition(window_.handle, bounds.x, bounds.y);
    SDL_SetWindowSize(window_.handle, bounds.w, bounds.h);
    window_.cover = Cover::ByHand;
}

void SdlScreen::UncoverMonitor()
{
    if (window_.cover == Cover::ByRequest) {
        RequestXFullScreen(window_.handle, false);
    } else if (window_.cover == Cover::BySdl && SDL_SetWindowFullscreen(window_.handle, 0) != 0) {
        Report("cannot show the picture in a window: %s", SDL_GetError());
        return;
    }
    window_.cover = Cover::None;
    if (!window_.windowedPlace) {
        // Started full-screen: the window a --windowed start would have, on the monitor it
        // covered, one the user can move and resize.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.handle));
        // Without a window manager no frame will be drawn around it.
        const WindowFrame frame =
            IsXWindowWithoutWindowManager(window_.handle) ? WindowFrame{} : AssumedFrame;
        const WindowPlace place =
            ChooseProgramWindowPlace(display, frame, PictureWidth, PictureHeight, window_.sizes);
        window_.windowedPlace = SDL_Rect{place.x, place.y, place.width, place.height};
        window_.windowedBordered = true;
        SDL_SetWindowResizable(window_.handle, SDL_TRUE);
    }
    const SDL_Rect& place = *window_.windowedPlace;
    SDL_SetWindowBordered(window_.handle, window_.windowedBordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(window_.handle, place.w, place.h);
    SDL_SetWindowPosition(window_.handle, place.x, place.y);
}

} // namespace platform
