// Which screen the program starts on, as a rule over what the environment names and what the
// Wayland compositor answered: a pure function, so a table can check it. Wayland's own screen
// where WAYLAND_DISPLAY names a compositor that answers, as the desktop toolkits of today prefer
// it; the SDL screen otherwise, and wherever SDL_VIDEODRIVER names one of SDL's drivers.
#pragma once

#include "platform/sdl/display_probe.h"

#include <optional>

namespace platform {

enum class ScreenChoice {
    Wayland,       // the compositor answered
    SilentWayland, // Wayland's screen, to say that the compositor did not answer, and end
    Sdl,
};

// What the start knows: whether WAYLAND_DISPLAY, SDL_VIDEODRIVER and DISPLAY are set (not
// empty), and the compositor's answer, asked only where the rule needs it (nullopt until then).
struct StartEnvironment {
    bool waylandNamed = false;
    bool videoDriverNamed = false;
    bool xNamed = false;
};

// Whether the compositor must be asked before the choice is made.
bool AsksCompositor(const StartEnvironment& environment);

// The screen, given the compositor's answer where AsksCompositor said to ask.
ScreenChoice ChooseScreen(const StartEnvironment& environment, DisplayAnswer answer);

} // namespace platform
