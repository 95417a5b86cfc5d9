// What SDL does not tell of an X desktop: how many screens the X server has and which holds the
// pointer, and whether a window manager runs on a window's screen. Kept apart from the rest of
// the screen because Xlib's names (None, Bool, Status, Window) would clash with the Windows
// names the rest of the screen sees.
//
// Limitations: answers only for X11; elsewhere there is nothing to ask.
//
// Dependencies: Xlib; SDL2 (a window's X connection).
#pragma once

#include <SDL.h>

#include <optional>

namespace platform {

struct XScreens {
    int count = 1;
    int defaultScreen = 0; // the one the display's name gives
    std::optional<int> pointerScreen;
    int defaultDepth = 24; // bits a pixel of the default screen's root window
};

// The screens of the X server DISPLAY names, on a connection of its own; nothing when no X
// server answers there.
std::optional<XScreens> QueryXScreens();

// Whether the window is an X window on a screen where no window manager runs: none says so on
// the root window, as every window manager that honours full-screen requests does. False for a
// window that is not an X window.
bool IsXWindowWithoutWindowManager(SDL_Window* window);

// Asks the window manager to make an X window full-screen, or a window again, as
// _NET_WM_STATE_FULLSCREEN does, and returns at once: SDL's own request then waits up to a tenth
// of a second for the window to change, which a window that already covers its monitor never
// does, and the first picture would wait with it. False for a window that is not an X window.
bool RequestXFullScreen(SDL_Window* window, bool fullScreen);

} // namespace platform
