// The screen the program runs on, chosen as it starts: our own Wayland screen where
// WAYLAND_DISPLAY names a compositor that answers, as the desktop toolkits of today prefer it,
// and the SDL screen (X11) otherwise. SDL_VIDEODRIVER keeps its meaning: naming a driver (x11,
// SDL's own wayland, or one that shows nothing) chooses the SDL screen on that driver. The compositor
// is asked first, with the SDL screen's deadline, so that a silent one ends the start with the
// SDL screen's line instead of holding it.
//
// Dependencies: platform/sdl's display probe and screen; platform/wayland's screen.
#include "platform/kernel/diagnostics.h"
#include "platform/sdl/display_probe.h"
#include "platform/sdl/sdl_screen.h"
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
    if (Unset("WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    // A video driver named is SDL's to use: SDL_VIDEODRIVER=wayland is SDL's own Wayland driver.
    if (!Unset("SDL_VIDEODRIVER")) {
        return std::nullopt;
    }
    const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    const DisplayAnswer answer =
        ProbeWaylandCompositor(std::getenv("WAYLAND_DISPLAY"), runtimeFolder != nullptr ? runtimeFolder : "",
                               CompositorAnswerDeadline)
            .answer;
    if (answer == DisplayAnswer::Answers) {
        return std::string();
    }
    // One that is silent has had its deadline: without an X server to go to, that ends the
    // start. One that is not there at all is left to the SDL screen, which says why or shows the
    // fade on the X server DISPLAY names.
    if (answer == DisplayAnswer::Silent && Unset("DISPLAY")) {
        return "the Wayland compositor at WAYLAND_DISPLAY=" + Quoted(std::getenv("WAYLAND_DISPLAY")) +
               " did not answer within " + std::to_string(CompositorAnswerDeadline.count()) + " seconds";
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
