// The keys the screen itself answers, before the program hears of any key: Alt+Enter and F11
// switch between full-screen and a window, PrintScreen and F12 take a screenshot. The program
// never hears these keys, not even the repeats that holding one down makes, which do nothing.
#pragma once

#include <SDL.h>

namespace platform {

enum class KeyAction {
    PassOn, // not one of the screen's keys: it goes to the program as it would
    Ignore, // one of them, repeating while held: nothing happens
    ToggleFullScreen,
    TakeScreenshot,
};

// key is SDL_KeyboardEvent's keysym and repeat its repeat flag, of a key press. Alt+Enter is
// either Alt with Return or the keypad's Enter, with no Shift, Ctrl or Super held.
KeyAction KeyActionOf(const SDL_Keysym& key, bool repeat);

} // namespace platform
