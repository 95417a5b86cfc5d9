/*
 * Gives a key press its meaning in two steps: the key symbol and modifiers become an SDL key,
 * which is tried first as one of the screen's hot keys and then, if it is none, as a virtual key.
 * Nothing is kept between calls, so presses can be translated in any order.
 */
#include "platform/wayland/key_translation.h"

#include "platform/sdl/sdl_keyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <utility>

namespace platform {

namespace {

// Keys outside KeycodeOf's ranges. They are compared with the symbol as it came, not lowered, and
// one missing here ends as SDLK_UNKNOWN.
constexpr std::pair<xkb_keysym_t, SDL_Keycode> NamedKeys[] = {
    {XKB_KEY_Escape, SDLK_ESCAPE},
    {XKB_KEY_Return, SDLK_RETURN},
    {XKB_KEY_KP_Enter, SDLK_KP_ENTER},
    {XKB_KEY_space, SDLK_SPACE},
    {XKB_KEY_BackSpace, SDLK_BACKSPACE},
    {XKB_KEY_Tab, SDLK_TAB},
    {XKB_KEY_Pause, SDLK_PAUSE},
    {XKB_KEY_Shift_L, SDLK_LSHIFT},
    {XKB_KEY_Shift_R, SDLK_RSHIFT},
    {XKB_KEY_Control_L, SDLK_LCTRL},
    {XKB_KEY_Control_R, SDLK_RCTRL},
    {XKB_KEY_Prior, SDLK_PAGEUP},
    {XKB_KEY_Next, SDLK_PAGEDOWN},
    {XKB_KEY_End, SDLK_END},
    {XKB_KEY_Home, SDLK_HOME},
    {XKB_KEY_Left, SDLK_LEFT},
    {XKB_KEY_Up, SDLK_UP},
    {XKB_KEY_Right, SDLK_RIGHT},
    {XKB_KEY_Down, SDLK_DOWN},
    {XKB_KEY_Insert, SDLK_INSERT},
    {XKB_KEY_Delete, SDLK_DELETE},
    {XKB_KEY_Print, SDLK_PRINTSCREEN},
};

SDL_Keycode KeycodeOf(xkb_keysym_t symbol)
{
    // Letters as SDL names them, lower case whatever Shift or Caps Lock made of them.
    const xkb_keysym_t lower = xkb_keysym_to_lower(symbol);
    if (lower >= XKB_KEY_a && lower <= XKB_KEY_z) {
        return SDLK_a + static_cast<SDL_Keycode>(lower - XKB_KEY_a);
    }
    if (symbol >= XKB_KEY_0 && symbol <= XKB_KEY_9) {
        return SDLK_0 + static_cast<SDL_Keycode>(symbol - XKB_KEY_0);
    }
    if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F12) {
        return SDLK_F1 + static_cast<SDL_Keycode>(symbol - XKB_KEY_F1);
    }
    // A range of its own because SDL's codes jump between F12 and F13 while the key symbols run
    // on: F14 is SDLK_F13 + 1, not SDLK_F1 + 13.
    if (symbol >= XKB_KEY_F13 && symbol <= XKB_KEY_F24) {
        return SDLK_F13 + static_cast<SDL_Keycode>(symbol - XKB_KEY_F13);
    }
    for (const auto& [named, keycode] : NamedKeys) {
        if (named == symbol) {
            return keycode;
        }
    }
    return SDLK_UNKNOWN;
}

} // namespace

SDL_Keysym SdlKeyOf(xkb_keysym_t symbol, const HeldModifiers& held)
{
    SDL_Keysym key{};
    key.sym = KeycodeOf(symbol);
    unsigned mod = KMOD_NONE;
    // The flags don't tell left from right, so each is given as the left key; a test against a
    // two-sided mask such as KMOD_ALT still matches.
    for (const auto& [isHeld, modifier] :
         {std::pair{held.shift, KMOD_LSHIFT}, std::pair{held.control, KMOD_LCTRL},
          std::pair{held.alt, KMOD_LALT}, std::pair{held.super, KMOD_LGUI}}) {
        if (isHeld) {
            mod |= static_cast<unsigned>(modifier);
        }
    }
    key.mod = static_cast<Uint16>(mod);
    return key;
}

KeyPress KeyPressOf(xkb_keysym_t symbol, const HeldModifiers& held)
{
    const SDL_Keysym key = SdlKeyOf(symbol, held);
    // Wayland sends no repeats: a client makes them itself, and the program needs none.
    KeyPress press{KeyActionOf(key, false), 0};
    // A hot key keeps virtual key 0, so the program doesn't hear it as well. Alt+Q, if passed on,
    // also stays 0.
    if (press.action == KeyAction::PassOn && !held.alt) {
        press.virtualKey = VirtualKeyOf(key.sym);
    }
    return press;
}

} // namespace platform
