// Which monitor the program's window goes on, and where a window starts. Full-screen covers
// exactly one monitor: the one the command line names, else the one holding the pointer, else
// the primary. On an X server of several screens each screen is a monitor of its own, counted as
// X counts its screens, and the program connects to the screen it covers. The choices are pure
// functions over the displays' bounds; the Query functions ask SDL for those (its video must be
// started), and ConnectToChosenXScreen asks the X server before SDL's video starts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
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
    std::string error; // e.g. "--display 3: there are 2 monitors (0 and 1)"
};

// requested is --display's value. Without it, the display whose bounds hold the pointer (when
// its place is known), else the primary: the display at 0,0, or display 0 when none is there.
DisplayChoice ChooseDisplay(std::span<const DisplayBounds> displays, std::optional<int> requested,
                            std::optional<DesktopPoint> pointer);

// One of an X server's screens, each of them a monitor: the one requested, else the one the
// display's name gives where it gives one (":5.1"), else the one holding the pointer (when
// known), else the server's default (defaultScreen, which the name gives where it has one).
DisplayChoice ChooseScreen(int screens, std::optional<int> requested, bool screenNamed,
                           std::optional<int> pointerScreen, int defaultScreen);

// An X display name, [host]:number[.screen]; nothing for a name that is not of that form.
struct XDisplayName {
    std::string_view server; // "host:5", ":5"
    bool screenNamed = false;
};
std::optional<XDisplayName> ParseXDisplayName(std::string_view display);

// The X display name of another screen of the same server, ":5" or "host:5.0" with screen 1
// giving ":5.1" or "host:5.1"; empty for a name that is not of that form.
std::string DisplayOnScreen(std::string_view display, int screen);

// What a window manager draws around a window, in pixels on each side.
struct WindowFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// Taken for a window that is not framed yet: a title bar and thin sides, as most window
// managers draw them.
constexpr WindowFrame AssumedFrame{32, 4, 4, 4};

// A window's inside, on the desktop.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The sizes a window for the pictures may have: whole multiples of their size, which show each
// picture pixel as a block of window pixels (--scale=integer), or any of their exact aspect.
enum class WindowSizes { WholeMultiples, OfTheAspect };

// A window's first place for pictures of pictureWidth x pictureHeight: the largest size of those
// allowed whose frame fits the display's usable bounds, frame and all centred in them; where
// not even one whole multiple fits, the largest of the picture's exact aspect that does. Twice
// the picture's size when the bounds are unknown (empty).
WindowPlace ChooseWindowPlace(const DisplayBounds& usable, const WindowFrame& frame, int pictureWidth,
                              int pictureHeight, WindowSizes sizes = WindowSizes::WholeMultiples);

struct XScreenConnection {
    bool connected = false; // SDL is to see the chosen screen alone, as its display 0
    std::string error;      // why --display names no screen
};

// Before SDL's video starts, on an X server of several screens: points SDL at the screen to
// cover (DISPLAY names it), which it is to show alone. SDL places a window by its position
// only, and every screen's monitors start at 0,0: among them all, a window meant for another
// screen would open on the first.
XScreenConnection ConnectToChosenXScreen(std::optional<int> requested);

// SDL's displays' bounds, in its order; empty when it cannot tell.
std::vector<DisplayBounds> QueryDisplays();
// The pointer's place on the desktop, from SDL's global pointer state.
std::optional<DesktopPoint> QueryPointer();
// ChooseDisplay on what SDL reports.
DisplayChoice ChooseProgramDisplay(std::optional<int> requested);
// ChooseWindowPlace within what SDL reports as the display's usable bounds.
WindowPlace ChooseProgramWindowPlace(int display, const WindowFrame& frame, int pictureWidth,
                                     int pictureHeight, WindowSizes sizes);

} // namespace platform
