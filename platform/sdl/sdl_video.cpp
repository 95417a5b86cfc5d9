// The display: SDL's video started on the display server the environment names, the monitor
// the program covers, and what its window is drawn through. Each display named (DISPLAY, then
// WAYLAND_DISPLAY, as SDL prefers them) is first asked whether it answers at all
// (platform/sdl/display_probe.h); one that does not within a few seconds, or answers in another
// protocol, ends the start, named,
// and one that answers is given to its own driver alone (x11 or wayland), so that when the
// driver fails, its own reason is told. SDL_VIDEODRIVER, when set, chooses instead. SDL's
// signal handlers are off: the platform's own take the terminating signals. The program's
// full-screen window covers exactly one monitor: the one --display names, else the one holding
// the pointer, else the primary; its size is the desktop the program is told of. The window is
// drawn through its own surface (sdl_present.cpp), on X11 the driver's own framebuffer in memory
// shared with the server, so that no OpenGL is loaded at all: the pictures are scaled on the
// processor anyway, and OpenGL's libraries would only cost the start and memory.
//
// Limitations: with no display to show anything on (no X11 or Wayland display, or only SDL's
// invisible video drivers), or no monitor --display names, no window opens, and message boxes
// go to standard error alone. A display that answers the first request and then stops before
// SDL is done with it still holds the start, though a signal ends it.
//
// Dependencies: SDL2 (video); platform/kernel's diagnostics and platform/startup's termination
// signals; platform/sdl's display probe and monitor choice.
#include "platform/kernel/diagnostics.h"
#include "platform/startup/termination.h"
#include "platform/sdl/display_probe.h"
#include "platform/sdl/lost_connection.h"
#include "platform/sdl/monitors.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/sdl/x11_desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Drivers that SDL falls back to when nothing can be shown: a window on them is never seen.
bool ShowsNothing(const char* driver)
{
    for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
        if (std::strcmp(driver, invisible) == 0) {
            return true;
        }
    }
    return false;
}

// How long a display server has to answer the connection set-up before the start ends: far
// more than any live one takes, short enough for a person waiting at a terminal.
constexpr std::chrono::seconds DisplayAnswerDeadline{5};

// A display server the environment names, and SDL's driver for it, in the order SDL itself
// prefers them.
struct NamedDisplay {
    const char* driver;
    const char* variable;
    const char* server; // what the lines call it
    const char* kind;   // what it must answer as
};
constexpr NamedDisplay NamedDisplays[] = {
    {"x11", "DISPLAY", "the X server", "an X server"},
    {"wayland", "WAYLAND_DISPLAY", "the Wayland compositor", "a Wayland compositor"},
};

// "the X server at DISPLAY=':1'"
std::string ServerAt(const NamedDisplay& named)
{
    return std::string(named.server) + " at " + named.variable + "=" + Quoted(std::getenv(named.variable));
}

DisplayProbe Probe(const NamedDisplay& named)
{
    const char* value = std::getenv(named.variable);
    if (std::strcmp(named.driver, "x11") == 0) {
        return ProbeXServer(value, DisplayAnswerDeadline);
    }
    const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    return ProbeWaylandCompositor(value, runtimeFolder != nullptr ? runtimeFolder : "",
                                  DisplayAnswerDeadline);
}

// Why the start ends on a display that took the connection and did not answer as one; empty
// for any other answer.
std::string RefusedLine(const NamedDisplay& named, const DisplayProbe& probe)
{
    switch (probe.answer) {
    case DisplayAnswer::Silent:
        return ServerAt(named) + " did not answer within " + std::to_string(DisplayAnswerDeadline.count()) +
               " seconds";
    case DisplayAnswer::NotAServer:
        return ServerAt(named) + " did not answer as " + named.kind + " (" + probe.reason + ")";
    case DisplayAnswer::Answers:
    case DisplayAnswer::Unreachable: break;
    }
    return {};
}

constexpr const char* FewColours =
    "the desktop shows only 256 colours; Lumiblend needs 15-bit colour or more";

// "DISPLAY and WAYLAND_DISPLAY are unset", "DISPLAY is set but empty and WAYLAND_DISPLAY is
// unset": an empty variable is a mistake of its own, often of a script that meant to set it.
std::string WhyNoDisplayIsNamed()
{
    const auto state = [](const NamedDisplay& named) {
        return std::getenv(named.variable) == nullptr ? "unset" : "set but empty";
    };
    const std::string first = state(NamedDisplays[0]);
    const std::string second = state(NamedDisplays[1]);
    if (first == second) {
        return std::string(NamedDisplays[0].variable) + " and " + NamedDisplays[1].variable + " are " + first;
    }
    return std::string(NamedDisplays[0].variable) + " is " + first + " and " + NamedDisplays[1].variable +
           " is " + second;
}

// Whether SDL_VIDEODRIVER's list names a driver.
bool Names(std::string_view drivers, std::string_view driver)
{
    while (!drivers.empty()) {
        const std::size_t comma = drivers.find(',');
        if (drivers.substr(0, comma) == driver) {
            return true;
        }
        drivers = comma == std::string_view::npos ? std::string_view() : drivers.substr(comma + 1);
    }
    return false;
}

// The window's surface, chosen as video starts on the drivers named, since SDL decides it then:
// the driver's own framebuffer (X11's shared memory) rather than a texture of a renderer SDL
// would make for it, which on X11 it decides by making an OpenGL context. Wayland's driver has
// no framebuffer: there SDL's texture is the only surface, and so it is wherever Wayland may
// be the driver that starts.
void ChooseWindowSurface(std::string_view drivers)
{
    if (Names(drivers, "wayland")) {
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    } else {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
}

} // namespace

void Report(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    ReportProblem(text);
}

bool Unset(const char* variable)
{
    const char* value = std::getenv(variable);
    return value == nullptr || value[0] == '\0';
}

SdlScreen::SdlScreen(const ProgramOptions& options) : present_(ScaleModeOf(options.scale), options.vsync)
{
    desktop_.monitorNamed = options.display.has_value();
    window_.windowed = options.windowed;
    window_.sizes =
        options.scale == PictureScale::Integer ? WindowSizes::WholeMultiples : WindowSizes::OfTheAspect;
    // A full-screen SDL window minimises itself when it loses focus; the program's window
    // stays where it is, as a DirectDraw program's does.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Our own handlers take SIGINT, SIGTERM and SIGHUP (platform/startup/termination.h): SDL's
    // would only queue a close request that nobody reads until the program's loop runs.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On an X server of several screens, SDL is shown the chosen screen alone.
    bool xScreenChosen = false;
    if (!Unset("SDL_VIDEODRIVER")) {
        StartNamedVideoDriver();
    } else if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY")) {
        // SDL could only fall back to a driver that shows nothing, and its Wayland probe would
        // complain on standard error first.
        desktop_.noDisplay = "no display (" + WhyNoDisplayIsNamed() + ")";
    } else {
        xScreenChosen = StartVideoOnNamedDisplay(options.display);
    }
    if (!desktop_.noDisplay.empty()) {
        return;
    }
    // One monitor, never the whole desktop: a window covering two would split the picture at
    // their seam.
    const DisplayChoice choice = ChooseProgramDisplay(xScreenChosen ? std::nullopt : options.display);
    if (!choice.error.empty()) {
        desktop_.noDisplay = choice.error;
        return;
    }
    desktop_.monitor = choice.display;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(desktop_.monitor, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
        desktop_.noDisplay = std::string("the size of monitor ") + std::to_string(desktop_.monitor) +
                             " is unknown (" + SDL_GetError() + ")";
        return;
    }
    desktop_.width = bounds.w;
    desktop_.height = bounds.h;
    // SDL makes no window pixels of a palette, and the program's own pictures are 16-bit. It
    // knows no format for an X screen of 256 colours: there X is asked.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(desktop_.monitor, &mode) == 0 && mode.format == SDL_PIXELFORMAT_UNKNOWN &&
        std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        const std::optional<XScreens> screens = QueryXScreens();
        if (screens && screens->defaultDepth <= 8) {
            desktop_.noDisplay = FewColours;
        }
    }
}

bool SdlScreen::StartVideoOnNamedDisplay(std::optional<int> requestedMonitor)
{
    // Each display named is asked first, and only one that answered is given to its own driver,
    // alone: SDL would otherwise wait for ever on a server that does not answer, and fall back
    // from one that fails to a driver that shows nothing, losing why.
    std::string reasons;
    for (const NamedDisplay& named : NamedDisplays) {
        if (Unset(named.variable)) {
            continue;
        }
        // Its connection is held until SDL has its own (display_probe.h says why).
        const DisplayProbe probe = Probe(named);
        desktop_.noDisplay = RefusedLine(named, probe);
        if (!desktop_.noDisplay.empty()) {
            return false;
        }
        std::string reason;
        if (probe.answer == DisplayAnswer::Unreachable) {
            reason = "cannot connect to " + ServerAt(named) + " (" + probe.reason + ")";
        } else {
            // Only a server that answered is asked about its screens: that asking cannot time out.
            // The lines name the display as the user gave it, before a screen is chosen in it.
            const std::string serverAt = ServerAt(named);
            const bool x11 = std::strcmp(named.driver, "x11") == 0;
            XScreenConnection xScreen;
            if (x11) {
                xScreen = ConnectToChosenXScreen(requestedMonitor);
                if (!xScreen.error.empty()) {
                    desktop_.noDisplay = xScreen.error;
                    return false;
                }
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, named.driver);
            ChooseWindowSurface(named.driver);
            // Video starts the event subsystem too.
            const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
            if (started == 0) {
                desktop_.videoStarted = true;
                EndOnLostConnection(serverAt);
                return xScreen.connected;
            }
            reason = std::string("SDL's ") + named.driver + " video driver failed on " + serverAt + ": " +
                     SDL_GetError();
        }
        reasons += reasons.empty() ? reason : ", and " + reason;
    }
    desktop_.noDisplay = reasons;
    return false;
}

void SdlScreen::StartNamedVideoDriver()
{
    // The user's choice stands; only the displays of the drivers it names are asked first, so
    // that none of them can hold the start for ever.
    const std::string_view drivers = std::getenv("SDL_VIDEODRIVER");
    // Each answer's connection is held until SDL has its own (display_probe.h says why).
    std::vector<DisplayProbe> answered;
    for (const NamedDisplay& named : NamedDisplays) {
        if (Names(drivers, named.driver) && !Unset(named.variable)) {
            DisplayProbe probe = Probe(named);
            desktop_.noDisplay = RefusedLine(named, probe);
            if (!desktop_.noDisplay.empty()) {
                return;
            }
            answered.push_back(std::move(probe));
        }
    }
    ChooseWindowSurface(drivers);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        desktop_.noDisplay = std::string("SDL could not start its video (") + SDL_GetError() + ")";
        return;
    }
    desktop_.videoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const NamedDisplay& named : NamedDisplays) {
        if (std::strcmp(driver, named.driver) == 0) {
            EndOnLostConnection(ServerAt(named));
        }
    }
    if (ShowsNothing(driver)) {
        desktop_.noDisplay =
            std::string("no display (SDL's video driver ") + Quoted(driver) + " shows nothing)";
    }
}

SdlScreen::~SdlScreen()
{
    // No close request can reach SDL once it has gone: a signal ends the process again.
    if (input_.listening) {
        ListenForTermination(nullptr);
    }
    // The window goes first: the shots' outcomes still to come are reported, not drawn.
    CloseWindow();
    FinishScreenshots();
    SDL_Quit();
}

std::unique_ptr<Screen> MakeSdlScreen(const ProgramOptions& options)
{
    return std::make_unique<SdlScreen>(options);
}

} // namespace platform
