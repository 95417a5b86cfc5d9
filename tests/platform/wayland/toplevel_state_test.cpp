/*
 * Plays scripts of compositor messages to a ToplevelState and checks which event, if any, each one
 * yields. An event is expected just when the window's activity changes: it is active while it is
 * shown, configured and not short of frames, and either has the focus or there is no keyboard. The
 * focus may come from the compositor's activated state or from the keyboard. Steps share one
 * state, so their order is part of each script.
 */
#include "platform/wayland/toplevel_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ScreenEventType;
using platform::ToplevelState;

// One thing the compositor tells, and what the program must hear of it.
struct Step {
    const char* what;
    // Makes one call on the state and hands back its result.
    std::function<std::optional<ScreenEventType>(ToplevelState&)> tell;
    // Empty when the call must change nothing the program hears of.
    std::optional<ScreenEventType> heard;
};

// These helpers turn a value into a Step's call. The value is captured by copy because the call
// runs later, in Play, when the helper's parameter is gone.
const auto Shown = [](bool shown) { return [shown](ToplevelState& s) { return s.Shown(shown); }; };
const auto Configured = [](bool activated) {
    return [activated](ToplevelState& s) { return s.Configured(activated); };
};
const auto Keyboard = [](bool present) {
    return [present](ToplevelState& s) { return s.KeyboardPresent(present); };
};
const auto Focus = [](bool focused) {
    return [focused](ToplevelState& s) { return s.KeyboardFocus(focused); };
};
const auto Withheld = [](ToplevelState& s) { return s.FramesWithheld(); };
const auto Frame = [](ToplevelState& s) { return s.FrameDone(); };

constexpr auto Activate = ScreenEventType::Activate;
constexpr auto Deactivate = ScreenEventType::Deactivate;

// Each script starts from a fresh state. A failed step does not stop the script, so later failures
// may merely follow from the first one.
void Play(const char* script, const std::vector<Step>& steps)
{
    ToplevelState state;
    for (const Step& step : steps) {
        EXPECT_EQ(step.tell(state), step.heard) << script << ": " << step.what;
    }
}

// Hiding the window drops its configured state as well: shown again, it stays inactive until the
// next configure.
TEST(ToplevelState, FollowsTheCompositorsActivation)
{
    Play("a desktop with a keyboard",
         {
             {"the keyboard, before the window", Keyboard(true), std::nullopt},
             {"shown, not configured yet", Shown(true), std::nullopt},
             {"configured without the focus", Configured(false), std::nullopt},
             {"activated", Configured(true), Activate},
             {"configured again, still active", Configured(true), std::nullopt},
             {"another window takes the focus", Configured(false), Deactivate},
             {"the focus back", Configured(true), Activate},
             {"hidden", Shown(false), Deactivate},
             {"shown again: no focus until configured", Shown(true), std::nullopt},
             {"configured, active", Configured(true), Activate},
         });
}

// Either source of focus is enough: losing the keyboard's focus yields nothing while the activated
// state still holds, and regaining it activates the window without a configure.
TEST(ToplevelState, TheKeyboardsFocusActivatesAsTheCompositorsStateDoes)
{
    Play("another window comes and goes",
         {
             {"a keyboard", Keyboard(true), std::nullopt},
             {"shown", Shown(true), std::nullopt},
             {"the keyboard's focus, before any configure", Focus(true), std::nullopt},
             {"configured as activated", Configured(true), Activate},
             {"the focus goes to another window", Focus(false), std::nullopt},
             {"configured as not activated", Configured(false), Deactivate},
             {"the other window closes: the focus back, no configure", Focus(true), Activate},
             {"the focus goes again", Focus(false), Deactivate},
             {"the keyboard unplugged while another window has the focus", Keyboard(false), Activate},
             {"plugged in again: not focused", Keyboard(true), Deactivate},
         });
}

// With no keyboard nothing could give the focus, so the first configure activates the window even
// though it says not activated.
TEST(ToplevelState, WithoutAKeyboardTheWindowShownIsActive)
{
    Play("a kiosk without a seat",
         {
             {"shown", Shown(true), std::nullopt},
             {"configured, never activated", Configured(false), Activate},
             {"a keyboard plugged in: the focus decides now", Keyboard(true), Deactivate},
             {"activated", Configured(true), Activate},
             {"the keyboard gone while active", Keyboard(false), std::nullopt},
             {"not activated, no keyboard", Configured(false), std::nullopt},
         });
}

// Withheld frames deactivate once, and a frame alone does not bring the window back while another
// has the focus. In the last steps hiding, showing and configuring end the pause without any
// frame.
TEST(ToplevelState, FramesWithheldPauseUntilAFrameComes)
{
    Play("a window the compositor stops showing",
         {
             {"a keyboard", Keyboard(true), std::nullopt},
             {"shown", Shown(true), std::nullopt},
             {"activated", Configured(true), Activate},
             {"a frame", Frame, std::nullopt},
             {"frames withheld", Withheld, Deactivate},
             {"withheld again", Withheld, std::nullopt},
             {"another window's focus meanwhile", Configured(false), std::nullopt},
             {"a frame, still without the focus", Frame, std::nullopt},
             {"the focus back", Configured(true), Activate},
             {"withheld", Withheld, Deactivate},
             {"hidden while withheld", Shown(false), std::nullopt},
             {"shown again", Shown(true), std::nullopt},
             {"configured: frames are expected again", Configured(true), Activate},
         });
}

} // namespace
