/*
 * Picks the monitor to cover and a window's first size and position. The choosing functions work
 * on plain values handed in; thin wrappers gather those from SDL and pass them on. Where an X
 * server has several screens, ConnectToChosenXScreen has to run before SDL's video starts, because
 * it steers SDL through DISPLAY and a hint. A --display value that names nothing comes back as
 * error text rather than as another monitor.
 */
#include "platform/sdl/monitors.h"
#include "platform/sdl/x11_desktop.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace platform {

namespace {

// The far edges lie outside: bounds at x 0 with width 1920 hold 0 to 1919, so monitors side by
// side never both claim a point, and empty bounds hold none.
bool Holds(const DisplayBounds& bounds, DesktopPoint point)
{
    return point.x >= bounds.x && point.x - bounds.x < bounds.width && point.y >= bounds.y &&
           point.y - bounds.y < bounds.height;
}

// Needs a count of at least 1, since the last number is an unsigned count - 1.
std::string MonitorsThereAre(std::size_t count)
{
    const std::string last = std::to_string(count - 1);
    switch (count) {
    case 1: return "there is 1 monitor (0)";
    case 2: return "there are 2 monitors (0 and 1)";
    default: return "there are " + std::to_string(count) + " monitors (0 to " + last + ")";
    }
}

// Why --display's value names no monitor of count; empty when it names one.
std::string NotAMonitor(std::size_t count, int requested)
{
    if (requested >= 0 && static_cast<std::size_t>(requested) < count) {
        return {};
    }
    return "--display " + std::to_string(requested) + ": " + MonitorsThereAre(count);
}

} // namespace

DisplayChoice ChooseDisplay(std::span<const DisplayBounds> displays, std::optional<int> requested,
                            std::optional<DesktopPoint> pointer)
{
    DisplayChoice choice;
    if (displays.empty()) {
        choice.error = "no monitor is connected";
        return choice;
    }
    if (requested) {
        choice.error = NotAMonitor(displays.size(), *requested);
        choice.display = choice.error.empty() ? *requested : -1;
        return choice;
    }
    const auto holds = [](DesktopPoint point) {
        return [point](const DisplayBounds& bounds) { return Holds(bounds, point); };
    };
    // Stays at the end both when the pointer's place is unknown and when it lies in a gap between
    // monitors; either way the search for the primary follows.
    auto found = displays.end();
    if (pointer) {
        found = std::find_if(displays.begin(), displays.end(), holds(*pointer));
    }
    if (found == displays.end()) {
        found = std::find_if(displays.begin(), displays.end(),
                             [](const DisplayBounds& bounds) { return bounds.x == 0 && bounds.y == 0; });
    }
    choice.display = found == displays.end() ? 0 : static_cast<int>(found - displays.begin());
    return choice;
}

DisplayChoice ChooseScreen(int screens, std::optional<int> requested, bool screenNamed,
                           std::optional<int> pointerScreen, int defaultScreen)
{
    DisplayChoice choice;
    if (requested) {
        // A negative count cast to size_t would turn huge and let nearly any request through,
        // hence the floor of 0.
        choice.error = NotAMonitor(static_cast<std::size_t>(std::max(screens, 0)), *requested);
        choice.display = choice.error.empty() ? *requested : -1;
        return choice;
    }
    // With default screen 0 and the pointer on screen 1, ":5" gives 1 but ":5.0" gives 0.
    choice.display = screenNamed ? defaultScreen : pointerScreen.value_or(defaultScreen);
    return choice;
}

std::optional<XDisplayName> ParseXDisplayName(std::string_view display)
{
    // A host may itself hold colons (IPv6): the number follows the last.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    // For "host:5.1" this is "5.1", then split into number "5" and screen "1". Without a dot,
    // substr(0, npos) keeps the whole number.
    std::string_view number = display.substr(colon + 1);
    const std::size_t dot = number.find('.');
    const std::string_view screen = dot == std::string_view::npos ? "" : number.substr(dot + 1);
    number = number.substr(0, dot);
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // A dot with nothing after it (":5.") is refused, while no dot at all is fine.
    if (!digits(number) || (dot != std::string_view::npos && !digits(screen))) {
        return std::nullopt;
    }
    // The server is a view into the caller's text and must not outlive it.
    return XDisplayName{display.substr(0, colon + 1 + number.size()), dot != std::string_view::npos};
}

std::string DisplayOnScreen(std::string_view display, int screen)
{
    const std::optional<XDisplayName> name = ParseXDisplayName(display);
    return name ? std::string(name->server) + "." + std::to_string(screen) : std::string();
}

WindowPlace ChooseWindowPlace(const DisplayBounds& usable, const WindowFrame& frame, int pictureWidth,
                              int pictureHeight, WindowSizes sizes)
{
    if (pictureWidth <= 0 || pictureHeight <= 0) {
        return {};
    }
    if (usable.width <= 0 || usable.height <= 0) {
        return {0, 0, 2 * pictureWidth, 2 * pictureHeight};
    }
    // At least 1 even when the frame is larger than the bounds, so the sizes below stay positive.
    const int roomWidth = std::max(1, usable.width - frame.left - frame.right);
    const int roomHeight = std::max(1, usable.height - frame.top - frame.bottom);
    int width = 0;
    int height = 0;
    // Usable bounds of 1920x1040 with AssumedFrame leave 1912x1004. For a 640x480 picture that is
    // min(2, 2) = 2, a window of 1280x960; 0 means not even the picture's own size fits.
    const int whole = std::min(roomWidth / pictureWidth, roomHeight / pictureHeight);
    if (sizes == WindowSizes::WholeMultiples && whole >= 1) {
        width = whole * pictureWidth;
        height = whole * pictureHeight;
    } else {
        // Steps of the aspect in lowest terms (4x3 for 640x480), so the size keeps it exactly.
        const int common = std::gcd(pictureWidth, pictureHeight);
        const int stepWidth = pictureWidth / common;
        const int stepHeight = pictureHeight / common;
        // In the same 1912x1004 room, 4x3 steps give min(478, 334) = 334, so 1336x1002. One step
        // is the least, even where it does not fit.
        const int steps = std::max(1, std::min(roomWidth / stepWidth, roomHeight / stepHeight));
        width = steps * stepWidth;
        height = steps * stepHeight;
    }
    // The frame, not only the inside, is centred: a title bar would otherwise push the window's
    // foot off the work area.
    const int x = usable.x + frame.left + (roomWidth - width) / 2;
    // With 960 of 1004 rows used and a top of 32, y is usable.y + 32 + 22: the inside's first row,
    // below the title bar.
    const int y = usable.y + frame.top + (roomHeight - height) / 2;
    return {x, y, width, height};
}

std::vector<DisplayBounds> QueryDisplays()
{
    std::vector<DisplayBounds> displays;
    const int count = SDL_GetNumVideoDisplays();
    // SDL answers a failure with a negative count; the loop is then skipped and the list stays
    // empty.
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) {
            // A display that cannot be measured still gets an entry, because a position in the
            // list serves as SDL's display number.
            bounds = SDL_Rect{};
        }
        displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
    return displays;
}

std::optional<DesktopPoint> QueryPointer()
{
    // Wayland tells a client nothing of the pointer outside its own windows.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "wayland") == 0) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return DesktopPoint{x, y};
}

XScreenConnection ConnectToChosenXScreen(std::optional<int> requested)
{
    XScreenConnection connection;
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool triesX11 = driver == nullptr || driver[0] == '\0' || std::strcmp(driver, "x11") == 0;
    if (display == nullptr || display[0] == '\0' || !triesX11) {
        return connection;
    }
    const std::optional<XScreens> screens = QueryXScreens();
    if (!screens || screens->count <= 1) {
        return connection;
    }
    const std::optional<XDisplayName> name = ParseXDisplayName(display);
    const DisplayChoice choice = ChooseScreen(screens->count, requested, name && name->screenNamed,
                                              screens->pointerScreen, screens->defaultScreen);
    // Copied into a string of its own before setenv, since display and name->server point into the
    // environment's text, which setenv may replace.
    const std::string onScreen = DisplayOnScreen(display, choice.display);
    // The error is tested as well as the name: a refused request has display -1, which would still
    // make a name such as ":5.-1". A DISPLAY that cannot be parsed also ends here, with no error
    // text.
    if (!choice.error.empty() || onScreen.empty()) {
        connection.error = choice.error;
        return connection;
    }
    // The process keeps it: SDL's message boxes open connections of their own, on the same screen.
    setenv("DISPLAY", onScreen.c_str(), 1);
    // Without RandR SDL's X11 driver sees the connection's screen alone, as one display.
    SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    connection.connected = true;
    return connection;
}

DisplayChoice ChooseProgramDisplay(std::optional<int> requested)
{
    const std::vector<DisplayBounds> displays = QueryDisplays();
    return ChooseDisplay(displays, requested, QueryPointer());
}

WindowPlace ChooseProgramWindowPlace(int display, const WindowFrame& frame, int pictureWidth,
                                     int pictureHeight, WindowSizes sizes)
{
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        // Empty bounds make ChooseWindowPlace fall back to twice the picture's size at 0,0.
        usable = SDL_Rect{};
    }
    return ChooseWindowPlace({usable.x, usable.y, usable.w, usable.h}, frame, pictureWidth, pictureHeight,
                             sizes);
}

} // namespace platform
