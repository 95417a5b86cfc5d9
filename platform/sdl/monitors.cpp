/*
 * Picks a display and a first window size in two layers: ChooseDisplay and ChooseWindowSize work
 * on plain numbers, while the other public functions fetch those numbers from SDL. The layers
 * share no state; a display query that fails becomes empty bounds or an empty list, which the pure
 * functions accept as input. Displays are identified by list index, so the list must keep SDL's
 * order.
 */
#include "platform/sdl/monitors.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace platform {

namespace {

// The right and bottom edges are exclusive: with displays 1920 wide at x 0 and x 1920, a pointer
// at x 1920 is on the second alone. Empty bounds hold no point.
bool Holds(const DisplayBounds& bounds, DesktopPoint point)
{
    return point.x >= bounds.x && point.x - bounds.x < bounds.width && point.y >= bounds.y &&
           point.y - bounds.y < bounds.height;
}

// count must be at least 1, since count - 1 wraps at 0; ChooseDisplay returns earlier for an empty
// list.
std::string DisplaysThereAre(std::size_t count)
{
    const std::string last = std::to_string(count - 1);
    switch (count) {
    case 1: return "there is 1 display (0)";
    case 2: return "there are 2 displays (0 and 1)";
    default: return "there are " + std::to_string(count) + " displays (0 to " + last + ")";
    }
}

} // namespace

DisplayChoice ChooseDisplay(std::span<const DisplayBounds> displays, std::optional<int> requested,
                            std::optional<DesktopPoint> pointer)
{
    DisplayChoice choice;
    if (displays.empty()) {
        choice.error = "no display is connected";
        return choice;
    }
    if (requested) {
        if (*requested < 0 || static_cast<std::size_t>(*requested) >= displays.size()) {
            choice.error =
                "--display " + std::to_string(*requested) + ": " + DisplaysThereAre(displays.size());
        } else {
            choice.display = *requested;
        }
        return choice;
    }
    const auto holds = [](DesktopPoint point) {
        return [point](const DisplayBounds& bounds) { return Holds(bounds, point); };
    };
    // The end iterator means nothing found yet, so an unknown pointer and one in a gap between
    // displays both go on to the search for 0,0.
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

WindowSize ChooseWindowSize(const DisplayBounds& usable, int pictureWidth, int pictureHeight)
{
    constexpr int Preferred = 2;
    if (pictureWidth <= 0 || pictureHeight <= 0) {
        return {};
    }
    if (usable.width <= 0 || usable.height <= 0) {
        return {Preferred * pictureWidth, Preferred * pictureHeight};
    }
    // Whole pictures per side: 640x480 in 1366x728 gives min(2, 2, 1) = 1; a side too short for
    // one gives 0.
    const int whole = std::min({Preferred, usable.width / pictureWidth, usable.height / pictureHeight});
    if (whole >= 1) {
        return {whole * pictureWidth, whole * pictureHeight};
    }
    // Steps of the aspect in lowest terms (4x3 for 640x480), so the size keeps it exactly.
    const int common = std::gcd(pictureWidth, pictureHeight);
    const int stepWidth = pictureWidth / common;
    const int stepHeight = pictureHeight / common;
    // For 640x480 in 600x400, min(150, 133) = 133 steps make 532x399. The floor of one step keeps
    // the size from becoming zero.
    const int steps = std::max(1, std::min(usable.width / stepWidth, usable.height / stepHeight));
    return {steps * stepWidth, steps * stepHeight};
}

std::vector<DisplayBounds> QueryDisplays()
{
    std::vector<DisplayBounds> displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        // A display that cannot be measured still takes its slot, so later indexes stay SDL's
        // display numbers.
        if (SDL_GetDisplayBounds(i, &bounds) != 0) {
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

DisplayChoice ChooseProgramDisplay(std::optional<int> requested)
{
    const std::vector<DisplayBounds> displays = QueryDisplays();
    return ChooseDisplay(displays, requested, QueryPointer());
}

WindowSize ChooseProgramWindowSize(int display, int pictureWidth, int pictureHeight)
{
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        usable = SDL_Rect{};
    }
    return ChooseWindowSize({usable.x, usable.y, usable.w, usable.h}, pictureWidth, pictureHeight);
}

} // namespace platform
