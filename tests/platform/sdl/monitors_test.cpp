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
        {SideBySide, 3, "--display 3: there are 2 monitors (0 and 1)"},
        {SideBySide, 2, "--display 2: there are 2 monitors (0 and 1)"},
        {SideBySide, -1, "--display -1: there are 2 monitors (0 and 1)"},
        {One, 1, "--display 1: there is 1 monitor (0)"},
        {Three, 7, "--display 7: there are 3 monitors (0 to 2)"},
    };
    for (const auto& c : cases) {
        const platform::DisplayChoice choice =
            platform::ChooseDisplay(c.displays, c.requested, DesktopPoint{0, 0});
        EXPECT_EQ(choice.display, -1) << c.expected;
        EXPECT_EQ(choice.error, c.expected);
    }
    const platform::DisplayChoice none = platform::ChooseDisplay({}, std::nullopt, std::nullopt);
    EXPECT_EQ(none.display, -1);
    EXPECT_EQ(none.error, "no monitor is connected");
}

// Each screen of an X server is a monitor of its own.
TEST(ChooseScreen, TakesTheRequestedOneElseTheDisplayNamesOneElseThePointers)
{
    const struct {
        const char* what;
        int screens;
        std::optional<int> requested;
        bool screenNamed;
        std::optional<int> pointerScreen;
        int defaultScreen;
        int expected;
        const char* error;
    } cases[] = {
        {"requested", 2, 1, false, 0, 0, 1, ""},
        {"requested first, the display names the second", 2, 0, true, 1, 1, 0, ""},
        {"the display names one, the pointer is on another", 2, std::nullopt, true, 0, 1, 1, ""},
        {"the display names none: the pointer's", 3, std::nullopt, false, 2, 0, 2, ""},
        {"the pointer's unknown: the server's default", 2, std::nullopt, false, std::nullopt, 1, 1, ""},
        {"not there", 2, 2, false, 0, 0, -1, "--display 2: there are 2 monitors (0 and 1)"},
        {"negative", 2, -1, true, 0, 0, -1, "--display -1: there are 2 monitors (0 and 1)"},
    };
    for (const auto& c : cases) {
        const platform::DisplayChoice choice =
            platform::ChooseScreen(c.screens, c.requested, c.screenNamed, c.pointerScreen, c.defaultScreen);
        EXPECT_EQ(choice.display, c.expected) << c.what;
        EXPECT_EQ(choice.error, c.error) << c.what;
    }
}

TEST(ParseXDisplayName, TellsTheServerAndWhetherAScreenIsNamed)
{
    const struct {
        const char* display;
        const char* server; // nullptr: not an X display name
        bool screenNamed;
    } cases[] = {
        {":5", ":5", false},        {":5.1", ":5", true},        {"unix:5.0", "unix:5", true},
        {"::1:7.2", "::1:7", true}, {"host:0", "host:0", false}, {"", nullptr, false},
        {":5.", nullptr, false},    {":x.1", nullptr, false},
    };
    for (const auto& c : cases) {
        const std::optional<platform::XDisplayName> name = platform::ParseXDisplayName(c.display);
        ASSERT_EQ(name.has_value(), c.server != nullptr) << c.display;
        if (name) {
            EXPECT_EQ(name->server, c.server) << c.display;
            EXPECT_EQ(name->screenNamed, c.screenNamed) << c.display;
        }
    }
}

TEST(DisplayOnScreen, NamesTheScreenOfTheSameServer)
{
    const struct {
        const char* display;
        int screen;
        const char* expected;
    } cases[] = {
        {":5", 1, ":5.1"},
        {":5.0", 1, ":5.1"},
        {":12.3", 0, ":12.0"},
        {"unix:5", 2, "unix:5.2"},
        {"host.example:0.1", 0, "host.example:0.0"},
        {"::1:7", 1, "::1:7.1"}, // an IPv6 host
        // Not a display name: nothing to connect to.
        {"", 1, ""},
        {"5", 1, ""},
        {":", 1, ""},
        {":x", 1, ""},
        {":5.", 1, ""},
        {":5.a", 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DisplayOnScreen(c.display, c.screen), c.expected) << c.display;
    }
}

// With --scale=integer, the largest whole multiple whose frame fits, else the largest of the
// picture's aspect; otherwise the largest of its aspect always.
TEST(ChooseWindowPlace, TheLargestWholeMultipleOrOfTheAspectWhoseFrameFits)
{
    // openbox's: a title bar of 20 pixels, 1 at the sides, 5 at the foot.
    constexpr platform::WindowFrame Openbox{20, 1, 5, 1};
    constexpr platform::WindowFrame None{};
    constexpr auto Aspect = platform::WindowSizes::OfTheAspect;
    const struct {
        DisplayBounds usable;
        platform::WindowFrame frame;
        platform::WindowPlace expected;
        platform::WindowSizes sizes = platform::WindowSizes::WholeMultiples;
    } cases[] = {
        {{0, 0, 3840, 2160}, Openbox, {640, 127, 2560, 1920}}, // four times: as high as fits
        {{0, 0, 3840, 2160}, None, {640, 120, 2560, 1920}},
        {{0, 0, 1920, 1050}, Openbox, {320, 52, 1280, 960}},
        {{0, 0, 1280, 1024}, Openbox, {320, 279, 640, 480}}, // twice would be 2 pixels too wide
        {{0, 0, 1280, 1024}, None, {0, 32, 1280, 960}},
        {{0, 0, 1280, 960}, None, {0, 0, 1280, 960}},
        {{0, 0, 1282, 985}, Openbox, {1, 20, 1280, 960}},                       // twice fits, frame and all
        {{0, 0, 1282, 984}, Openbox, {321, 259, 640, 480}},                     // a row short
        {{1920, 28, 1366, 740}, platform::AssumedFrame, {2283, 172, 640, 480}}, // beside another
        {{0, 0, 642, 505}, Openbox, {1, 20, 640, 480}},
        {{0, 0, 639, 480}, None, {1, 1, 636, 477}}, // no whole multiple: the largest 4:3 that fits
        {{0, 0, 800, 400}, None, {134, 0, 532, 399}},
        {{0, 0, 3, 3}, None, {0, 0, 4, 3}},         // never nothing
        {{0, 0, 0, 0}, Openbox, {0, 0, 1280, 960}}, // the work area is unknown
        // Of the aspect: as high (or as wide) as the frame allows.
        {{0, 0, 1280, 1024}, Openbox, {2, 41, 1276, 957}, Aspect}, // where twice was 2 pixels too wide
        {{0, 0, 1920, 1050}, Openbox, {278, 21, 1364, 1023}, Aspect},
        {{0, 0, 1366, 768}, platform::AssumedFrame, {195, 32, 976, 732}, Aspect}, // a laptop's
        {{0, 0, 1280, 1024}, None, {0, 32, 1280, 960}, Aspect},                   // twice is the largest
        {{0, 0, 3840, 2160}, None, {480, 0, 2880, 2160}, Aspect},
        {{0, 0, 0, 0}, Openbox, {0, 0, 1280, 960}, Aspect},
    };
    for (const auto& c : cases) {
        const platform::WindowPlace place = platform::ChooseWindowPlace(c.usable, c.frame, 640, 480, c.sizes);
        const std::string what = std::to_string(c.usable.width) + "x" + std::to_string(c.usable.height) +
                                 "+" + std::to_string(c.usable.x) + "+" + std::to_string(c.usable.y) +
                                 ", frame " + std::to_string(c.frame.top) + " " +
                                 std::to_string(c.frame.left);
        EXPECT_EQ(place.x, c.expected.x) << what;
        EXPECT_EQ(place.y, c.expected.y) << what;
        EXPECT_EQ(place.width, c.expected.width) << what;
        EXPECT_EQ(place.height, c.expected.height) << what;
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
    EXPECT_EQ(platform::ChooseProgramDisplay(1).error, "--display 1: there is 1 monitor (0)");
    const platform::WindowPlace place = platform::ChooseProgramWindowPlace(
        0, platform::AssumedFrame, 640, 480, platform::WindowSizes::WholeMultiples);
    EXPECT_EQ(place.width, 640);
    EXPECT_EQ(place.height, 480);
    SDL_VideoQuit();
}

} // namespace
