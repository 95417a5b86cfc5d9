// The keyboard: SDL's keys as the virtual-key codes the program's window procedure reads.
//
// Limitations: only keys that have a virtual-key code of their own reach the program, and none
// pressed with Alt (the platform reports those as system keys); Alt+Enter, F11, PrintScreen and
// F12 never do (platform/sdl/hot_keys.h keeps them).
//
// Dependencies: SDL2's key codes; the virtual-key codes of platform/include's windows.h.
#pragma once

#include <SDL.h>

namespace platform {

// The virtual-key code of a key, or 0 for a key that has none of its own here.
unsigned VirtualKeyOf(SDL_Keycode key);

} // namespace platform
