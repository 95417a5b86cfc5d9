// The box the SDL screen shows when the program reports a failure: the failure box's picture
// (platform/sdl/box/box_picture.h) drawn into the program's own window's surface, over it, so
// that it needs nothing of the display server but the window.
#pragma once

#include "platform/sdl/box/box_picture.h"

#include <SDL.h>

#include <string>

namespace platform {

// Shows the box in the window until the user dismisses it, or until the program is asked to
// end (a close request, SIGINT, SIGTERM or SIGHUP); either way it returns, and the caller goes
// on as after OK. False, with why in `error`, when the box could not be shown at all. The
// window's surface is drawn over: the caller draws what it showed again after the box.
bool RunFailureBox(SDL_Window* window, const BoxTexts& texts, std::string& error);

} // namespace platform
