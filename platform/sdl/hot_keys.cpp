#include "platform/sdl/hot_keys.h"

namespace platform {

namespace {

KeyAction ActionOf(const SDL_Keysym& key)
{
    switch (key.sym) {
    case SDLK_F11: return KeyAction::ToggleFullScreen;
    case SDLK_PRINTSCREEN:
    case SDLK_F12: return KeyAction::TakeScreenshot;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // Plain Enter is the program's; so is Enter with other modifiers, which desktops
        // take for their own shortcuts.
        if ((key.mod & KMOD_ALT) != 0 && (key.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_GUI)) == 0) {
            return KeyAction::ToggleFullScreen;
        }
        return KeyAction::PassOn;
    default: return KeyAction::PassOn;
    }
}

} // namespace

KeyAction KeyActionOf(const SDL_Keysym& key, bool repeat)
{
    const KeyAction action = ActionOf(key);
    return repeat && action != KeyAction::PassOn ? KeyAction::Ignore : action;
}

} // namespace platform
