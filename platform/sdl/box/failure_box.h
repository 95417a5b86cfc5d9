// The box the SDL screen shows when the program reports a failure: drawn inside the program's
// own window, over it, so that it needs nothing of the display server but the window.
#pragma once

#include <SDL.h>

#include <string>

namespace platform {

// Shows the box in the window until the user dismisses it, or until the program is asked to
// end (a close request, SIGINT, SIGTERM or SIGHUP); either way it returns, and the caller goes
// on as after OK. False, with why in `error`, when the box could not be shown at all.
//
// `renderer` is either the window's own (SDL_CreateRenderer), which the box draws with and
// leaves as it found it, or one made on the window's surface (SDL_CreateSoftwareRenderer of
// SDL_GetWindowSurface), which stands for drawing on that surface: the box then draws on the
// window's current surface itself and shows each frame with SDL_UpdateWindowSurface. A change of
// size while the box is up replaces the window's surface, so after the box such a renderer may
// hold a freed one: destroy it without drawing, and take the window's surface anew.
bool RunFailureBox(SDL_Window* window, SDL_Renderer* renderer, const std::string& caption,
                   const std::string& text, bool isError, std::string& error);

} // namespace platform
