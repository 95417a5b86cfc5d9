// Which monitor the program's window goes on, and how large a window starts. Full-screen covers
// exactly one monitor: the one the command line names, else the one holding the pointer, else
// the primary. The choices are pure functions over the displays' bounds; the Query functions
// ask SDL for those (its video must be started).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A display's place on the desktop, in pixels; displays' bounds share one coordinate space.
struct DisplayBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct DesktopPoint {
    int x = 0;
    int y = 0;
};

struct DisplayChoice {
    int display = -1;  // counted from 0, as SDL counts them; -1 when error says why not
    std::string error; // e.g. "--display 3: there are 2 displays (0 and 1)"
};

// requested is --display's value. Without it, the display whose bounds hold the pointer (when
// its place is known), else the primary: the display at 0,0, or display 0 when none is there.
DisplayChoice ChooseDisplay(std::span<const DisplayBounds> displays, std::optional<int> requested,
                            std::optional<DesktopPoint> pointer);

struct WindowSize {
    int width = 0;
    int height = 0;
};

// A window's first size for pictures of pictureWidth x pictureHeight: twice their size, or the
// largest whole multiple of it that fits the display's usable bounds; when not even one fits, the
// largest size of the picture's exact aspect that does. Twice the size when the bounds are unknown
// (empty).
WindowSize ChooseWindowSize(const DisplayBounds& usable, int pictureWidth, int pictureHeight);

// SDL's displays' bounds, in its order; empty when it cannot tell.
std::vector<DisplayBounds> QueryDisplays();
// The pointer's place on the desktop, from SDL's global pointer state.
std::optional<DesktopPoint> QueryPointer();
// ChooseDisplay on what SDL reports.
DisplayChoice ChooseProgramDisplay(std::optional<int> requested);
// ChooseWindowSize within what SDL reports as the display's usable bounds.
WindowSize ChooseProgramWindowSize(int display, int pictureWidth, int pictureHeight);

} // namespace platform
