/*
 * Checks the choice between the Wayland and the SDL screen in its two steps: AsksCompositor says
 * from the environment whether to ask the compositor, and ChooseScreen turns the environment and
 * the answer into a screen. A silent compositor gives SilentWayland when nothing else is there,
 * but SDL when an X server is.
 */
#include "platform/wayland/screen_choice.h"

#include <gtest/gtest.h>

namespace {

using platform::DisplayAnswer;
using platform::ScreenChoice;
using platform::StartEnvironment;

TEST(ChooseScreen, PrefersAnAnsweringCompositorUnlessSdlsDriverIsNamed)
{
    const struct {
        const char* what;
        // The three flags are, in order, a Wayland display, a named SDL_VIDEODRIVER and an X
        // display, as the rows' texts show.
        StartEnvironment environment;
        bool asks;
        // Rows that do not ask still carry Answers and expect Sdl, so an answer must not outweigh
        // an environment in which the compositor is not asked.
        DisplayAnswer answer;
        ScreenChoice expected;
    } cases[] = {
        {"a Wayland desktop", {true, false, false}, true, DisplayAnswer::Answers, ScreenChoice::Wayland},
        {"a Wayland desktop with Xwayland",
         {true, false, true},
         true,
         DisplayAnswer::Answers,
         ScreenChoice::Wayland},
        {"SDL_VIDEODRIVER names a driver",
         {true, true, true},
         false,
         DisplayAnswer::Answers,
         ScreenChoice::Sdl},
        {"an X desktop", {false, false, true}, false, DisplayAnswer::Answers, ScreenChoice::Sdl},
        {"no display at all: the SDL screen says so",
         {false, false, false},
         false,
         DisplayAnswer::Answers,
         ScreenChoice::Sdl},
        {"a silent compositor, nothing else",
         {true, false, false},
         true,
         DisplayAnswer::Silent,
         ScreenChoice::SilentWayland},
        {"a silent compositor beside an X server",
         {true, false, true},
         true,
         DisplayAnswer::Silent,
         ScreenChoice::Sdl},
        {"no compositor at its socket",
         {true, false, false},
         true,
         DisplayAnswer::Unreachable,
         ScreenChoice::Sdl},
        {"something else at the socket",
         {true, false, false},
         true,
         DisplayAnswer::NotAServer,
         ScreenChoice::Sdl},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::AsksCompositor(c.environment), c.asks) << c.what;
        EXPECT_EQ(platform::ChooseScreen(c.environment, c.answer), c.expected) << c.what;
    }
}

} // namespace
