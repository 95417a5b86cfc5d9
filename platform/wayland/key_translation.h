// A key the Wayland compositor sends, as libxkbcommon's keymap names it, given the meaning the
// SDL screen gives it: the same hot keys (Alt+Enter, F11, PrintScreen, F12) and the same
// virtual-key codes, by way of SDL's key names, which both screens then share.
#pragma once

#include "platform/sdl/hot_keys.h"

#include <xkbcommon/xkbcommon.h>

namespace platform {

// The modifiers held, as the keymap's state reports them.
struct HeldModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool super = false;
};

// SDL's key for a key symbol and the modifiers held; SDLK_UNKNOWN for one the program knows no
// virtual key of.
SDL_Keysym SdlKeyOf(xkb_keysym_t symbol, const HeldModifiers& held);

// What a key press is: one of the screen's own keys, or the virtual key the program hears
// (0 for none: an unknown key, or any key with Alt held, which is the desktop's).
struct KeyPress {
    KeyAction action = KeyAction::PassOn;
    unsigned virtualKey = 0;
};
KeyPress KeyPressOf(xkb_keysym_t symbol, const HeldModifiers& held);

} // namespace platform
