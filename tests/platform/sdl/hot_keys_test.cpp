/*
 * Runs a table of key presses through platform::KeyActionOf and checks which action the screen
 * takes for each. Every row becomes an SDL_Keysym plus a repeat flag, and both the answer and the
 * expectation go through NameOf, so a failed row prints action names and its own label. SDL is not
 * started here, as the keysyms are built by hand.
 */
#include "platform/sdl/hot_keys.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using platform::KeyAction;

const char* NameOf(KeyAction action)
{
    switch (action) {
    case KeyAction::PassOn: return "PassOn";
    case KeyAction::Ignore: return "Ignore";
    case KeyAction::ToggleFullScreen: return "ToggleFullScreen";
    case KeyAction::TakeScreenshot: return "TakeScreenshot";
    }
    // Two different values without a case would both give "?" and compare equal in the test, so a
    // new action needs its own case above.
    return "?";
}

TEST(KeyActionOf, AnswersTheScreensKeysAndPassesTheRestOn)
{
    const struct {
        const char* what;
        SDL_Keycode key;
        // A mask that may hold several bits: Num Lock beside Alt must not spoil Alt+Return, while
        // Ctrl, Shift or Super beside Alt must.
        Uint16 mod;
        // A held screen key gives Ignore rather than PassOn, whereas a held Return without Alt is
        // still passed on.
        bool repeat;
        KeyAction expected;
    } cases[] = {
        {"left Alt+Return", SDLK_RETURN, KMOD_LALT, false, KeyAction::ToggleFullScreen},
        {"right Alt+Return", SDLK_RETURN, KMOD_RALT, false, KeyAction::ToggleFullScreen},
        {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_LALT, false, KeyAction::ToggleFullScreen},
        {"Alt+Return with Num Lock on", SDLK_RETURN, KMOD_LALT | KMOD_NUM, false,
         KeyAction::ToggleFullScreen},
        {"Alt+Return repeating", SDLK_RETURN, KMOD_LALT, true, KeyAction::Ignore},
        {"F11", SDLK_F11, KMOD_NONE, false, KeyAction::ToggleFullScreen},
        {"F11 repeating", SDLK_F11, KMOD_NONE, true, KeyAction::Ignore},
        {"PrintScreen", SDLK_PRINTSCREEN, KMOD_NONE, false, KeyAction::TakeScreenshot},
        {"F12", SDLK_F12, KMOD_NONE, false, KeyAction::TakeScreenshot},
        {"Shift+F12", SDLK_F12, KMOD_LSHIFT, false, KeyAction::TakeScreenshot},
        {"PrintScreen repeating", SDLK_PRINTSCREEN, KMOD_NONE, true, KeyAction::Ignore},
        {"F12 repeating", SDLK_F12, KMOD_NONE, true, KeyAction::Ignore},
        {"Return", SDLK_RETURN, KMOD_NONE, false, KeyAction::PassOn},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, false, KeyAction::PassOn},
        {"Return repeating", SDLK_RETURN, KMOD_NONE, true, KeyAction::PassOn},
        {"Ctrl+Alt+Return", SDLK_RETURN, KMOD_LCTRL | KMOD_LALT, false, KeyAction::PassOn},
        {"Shift+Alt+Return", SDLK_RETURN, KMOD_RSHIFT | KMOD_LALT, false, KeyAction::PassOn},
        {"Super+Alt+Return", SDLK_RETURN, KMOD_LGUI | KMOD_LALT, false, KeyAction::PassOn},
        {"Ctrl+Return", SDLK_RETURN, KMOD_LCTRL, false, KeyAction::PassOn},
        {"Alt+Space", SDLK_SPACE, KMOD_LALT, false, KeyAction::PassOn},
        {"Escape", SDLK_ESCAPE, KMOD_NONE, false, KeyAction::PassOn},
        {"F10", SDLK_F10, KMOD_NONE, false, KeyAction::PassOn},
        {"A repeating", SDLK_a, KMOD_NONE, true, KeyAction::PassOn},
    };
    for (const auto& c : cases) {
        SDL_Keysym key{};
        key.scancode = SDL_GetScancodeFromKey(c.key);
        key.sym = c.key;
        key.mod = c.mod;
        EXPECT_STREQ(NameOf(platform::KeyActionOf(key, c.repeat)), NameOf(c.expected)) << c.what;
    }
}

} // namespace
