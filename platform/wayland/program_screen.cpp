// The screen the program runs on, chosen as it starts by platform/wayland/screen_choice.h's rule:
// our own Wayland screen where WAYLAND_DISPLAY names a compositor that answers, the SDL screen
// otherwise. The compositor is asked first, with the SDL screen's deadline, so that a silent one
// ends the start with the SDL screen's line instead of holding it twice as long.
//
// Dependencies: platform/sdl's display probe and screen; platform/wayland's screen and choice.
#include "platform/kernel/diagnostics.h"
#include "platform/sdl/display_probe.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/wayland/screen_choice.h"
#include "platform/wayland/wayland_screen.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace platform {

namespace {

// As the SDL screen waits for a display's answer: far more than any live one takes.
constexpr std::chrono::seconds CompositorAnswerDeadline{5};

// nullopt for the SDL screen; else why the compositor cannot be used, or nothing when it can.
std::optional<std::string> WaylandChosen()
{
    const StartEnvironment environment{!Unset("WAYLAND_DISPLAY"), !Unset("SDL_VIDEODRIVER"),
                                       !Unset("DISPLAY")};
    DisplayAnswer answer = DisplayAnswer::Unreachable;
    if (AsksCompositor(environment)) {
        const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
        answer =
            ProbeWaylandCompositor(std::getenv("WAYLAND_DISPLAY"),
                                   runtimeFolder != nullptr ? runtimeFolder : "", CompositorAnswerDeadline)
                .answer;
    }
    switch (ChooseScreen(environment, answer)) {
    case ScreenChoice::Wayland: return std::string();
    case ScreenChoice::SilentWayland:
        return "the Wayland compositor at WAYLAND_DISPLAY=" + Quoted(std::getenv("WAYLAND_DISPLAY")) +
               " did not answer within " + std::to_string(CompositorAnswerDeadline.count()) + " seconds";
    case ScreenChoice::Sdl: break;
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<Screen> MakeProgramScreen(const ProgramOptions& options)
{
    if (const std::optional<std::string> noDisplay = WaylandChosen()) {
        return std::make_unique<WaylandScreen>(options, *noDisplay);
    }
    return MakeSdlScreen(options);
}

} // namespace platform
