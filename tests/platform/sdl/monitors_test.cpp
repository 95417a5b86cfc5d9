#include "platform/sdl/monitors.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::DesktopPoint;
using platform::DisplayBounds;

// Two monitors side by side, the second taller and starting lower, with a gap beneath the first.
const std::vector<DisplayBounds> SideBySide = {{0, 0, 1280, 1024}, {1280, -100, 1920, 1200}};
// The primary is not SDL's first: the first lies to the left of the origin.
const std::vector<DisplayBounds> PrimarySecond = {{-1920, 0, 1920, 1080}, {0, 0, 1280, 1024}};
const std::vector<DisplayBounds> One = {{0, 0, 1920, 1080}};
const std::vector<DisplayBounds> Three = {{0, 0, 800, 600}, {800, 0, 800, 600}, {1600, 0, 800, 600}};

TEST(ChooseDisplay, TakesTheNamedOneElseThePointersElseThePrimary)
{
    const struct {
        const char* what;
        const std::vector<DisplayBounds>& displays;
        std::optional<int> requested;
        std::optional<DesktopPoint> pointer;
        int expected;
    } cases[] = {
        {"named", SideBySide, 1, DesktopPoint{10, 10}, 1},
        {"named first", SideBySide, 0, DesktopPoint{1500, 10}, 0},
        {"pointer on the first", SideBySide, std::nullopt, DesktopPoint{1279, 1023}, 0},
        {"pointer on the second's first column", SideBySide, std::nullopt, DesktopPoint{1280, 0}, 1},
        {"pointer above the first, on the second", SideBySide, std::nullopt, DesktopPoint{2000, -100}, 1},
        {"pointer in the gap below the first", SideBySide, std::nullopt, DesktopPoint{100, 1050}, 0},
        {"pointer unknown", SideBySide, std::nullopt, std::nullopt, 0},
        {"pointer on a monitor left of the origin", PrimarySecond, std::nullopt, DesktopPoint{-5, 5}, 0},
        {"pointer nowhere: the one at 0,0", PrimarySecond, std::nullopt, DesktopPoint{5, 2000}, 1},
        {"pointer unknown: the one at 0,0", PrimarySecond, std::nullopt, std::nullopt, 1},
        {"none at 0,0: the first", {{{10, 10, 800, 600}}}, std::nullopt, std::nullopt, 0},
        {"one display", One, std::nullopt, DesktopPoint{5000, 5000}, 0},
        {"the third of three", Three, 2, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        const platform::DisplayChoice choice = platform::ChooseDisplay(c.displays, c.requested, c.pointer);
        EXPECT_EQ(choice.display, c.expected) << c.what;
        EXPECT_EQ(choice.error, "") << c.what;
    }
}

TEST(ChooseDisplay, NamesTheCountForADisplayThatIsNotThere)
{
    const struct {
        const std::vector<DisplayBounds>& displays;
        int requested;
        const char* expected;
    } cases[] = {
        {SideBySide, 3, "--display 3: there are 2 displays (0 and 1)"},
        {SideBySide, 2, "--display 2: there are 2 displays (0 and 1)"},
        {SideBySide, -1, "--display -1: there are 2 displays (0 and 1)"},
        {One, 1, "--display 1: there is 1 display (0)"},
        {Three, 7, "--display 7: there are 3 displays (0 to 2)"},
    };
    for (const auto& c : cases) {
        const platform::DisplayChoice choice =
            platform::ChooseDisplay(c.displays, c.requested, DesktopPoint{0, 0});
        EXPECT_EQ(choice.display, -1) << c.expected;
        EXPECT_EQ(choice.error, c.expected);
    }
    const platform::DisplayChoice none = platform::ChooseDisplay({}, std::nullopt, std::nullopt);
    EXPECT_EQ(none.display, -1);
    EXPECT_EQ(none.error, "no display is connected");
}

TEST(ChooseWindowSize, TwiceThePictureOrTheLargestWholeMultipleElseTheLargestOfItsAspect)
{
    const struct {
        DisplayBounds usable;
        int width;
        int height;
    } cases[] = {
        {{0, 0, 3840, 2160}, 1280, 960}, // room for three times: still twice
        {{0, 0, 1920, 1050}, 1280, 960},
        {{0, 0, 1280, 960}, 1280, 960}, // exactly twice
        {{0, 0, 1280, 959}, 640, 480},  // a row short of twice
        {{0, 0, 1279, 1024}, 640, 480},
        {{1920, 28, 1366, 740}, 640, 480}, // a laptop's work area, beside another monitor
        {{0, 0, 640, 480}, 640, 480},
        {{0, 0, 639, 480}, 636, 477}, // no whole multiple: the largest 4:3 that fits
        {{0, 0, 800, 400}, 532, 399},
        {{0, 0, 3, 3}, 4, 3},      // never nothing
        {{0, 0, 0, 0}, 1280, 960}, // the work area is unknown
    };
    for (const auto& c : cases) {
        const platform::WindowSize size = platform::ChooseWindowSize(c.usable, 640, 480);
        EXPECT_EQ(size.width, c.width) << c.usable.width << "x" << c.usable.height;
        EXPECT_EQ(size.height, c.height) << c.usable.width << "x" << c.usable.height;
    }
}

} // namespace

namespace {

// What SDL reports, on its dummy driver: one display of 1024x768, so no second one to name and
// a window of the picture's own size.
TEST(ChooseProgramDisplay, AsksSdlForTheDisplays)
{
    // SDL offers its dummy driver only to a program that names it in the environment.
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    const std::optional<std::string> driver =
        saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const int started = SDL_VideoInit("dummy");
    if (driver) {
        setenv("SDL_VIDEODRIVER", driver->c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    ASSERT_EQ(started, 0) << SDL_GetError();
    const std::vector<DisplayBounds> displays = platform::QueryDisplays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].width, 1024);
    EXPECT_EQ(displays[0].height, 768);
    const platform::DisplayChoice first = platform::ChooseProgramDisplay(std::nullopt);
    EXPECT_EQ(first.display, 0) << first.error;
    EXPECT_EQ(platform::ChooseProgramDisplay(1).error, "--display 1: there is 1 display (0)");
    const platform::WindowSize size = platform::ChooseProgramWindowSize(0, 640, 480);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 480);
    SDL_VideoQuit();
}

} // namespace
