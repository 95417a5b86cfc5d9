#include "platform/wayland/screen_choice.h"

namespace platform {

bool AsksCompositor(const StartEnvironment& environment)
{
    // A video driver named is SDL's to use: SDL_VIDEODRIVER=wayland is SDL's own Wayland driver.
    return environment.waylandNamed && !environment.videoDriverNamed;
}

ScreenChoice ChooseScreen(const StartEnvironment& environment, DisplayAnswer answer)
{
    if (!AsksCompositor(environment)) {
        return ScreenChoice::Sdl;
    }
    if (answer == DisplayAnswer::Answers) {
        return ScreenChoice::Wayland;
    }
    // One that is silent has had its deadline: without an X server to go to, that ends the
    // start. Any other answer is left to the SDL screen, which says why or shows the fade on the
    // X server DISPLAY names.
    if (answer == DisplayAnswer::Silent && !environment.xNamed) {
        return ScreenChoice::SilentWayland;
    }
    return ScreenChoice::Sdl;
}

} // namespace platform
