// Whether the program's window is active, as the Wayland screen tells the program: a pure state
// machine over what the compositor said, so that scripted sequences can check it. The window is
// active while it is shown, the compositor has configured it as activated or given it the
// keyboard's focus (Weston gives the focus back to a window when the one that had it closes,
// without configuring it as activated again), and the compositor still hands out frames for it. A compositor without a keyboard (a kiosk's headless back end
// has no seat at all) activates nobody, since activation goes with the keyboard's focus: there
// the window shown is active. Frames withheld (the compositor shows the window nowhere: hidden,
// on an output switched off) pause the program as another window's focus does, until a frame
// comes again.
#pragma once

#include "platform/screen/screen.h"

#include <optional>

namespace platform {

class ToplevelState {
public:
    // Each change returns the event the program hears of it, if any: Activate or Deactivate,
    // only when whether the window is active changes.
    std::optional<ScreenEventType> Shown(bool shown);
    std::optional<ScreenEventType> Configured(bool activated);
    std::optional<ScreenEventType> KeyboardPresent(bool present);
    std::optional<ScreenEventType> KeyboardFocus(bool focused);
    std::optional<ScreenEventType> FramesWithheld();
    std::optional<ScreenEventType> FrameDone();

    bool Active() const;
    bool Hidden() const { return hidden_; }

private:
    std::optional<ScreenEventType> After(bool wasActive) const;

    bool shown_ = false;
    bool configured_ = false;
    bool activated_ = false;
    bool keyboard_ = false;
    bool focused_ = false;
    bool hidden_ = false;
};

} // namespace platform
