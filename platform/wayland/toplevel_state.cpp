/*
 * Derives one answer, active or not, from six flags. Each change notes the answer before, alters
 * its flags and lets After compare, so an event comes out only when the answer flips and a
 * repeated report yields none. Flags are recorded even while another holds the window inactive:
 * focus gained while frames are withheld counts once FrameDone comes.
 */
#include "platform/wayland/toplevel_state.h"

namespace platform {

bool ToplevelState::Active() const
{
    return shown_ && configured_ && !hidden_ && (activated_ || focused_ || !keyboard_);
}

std::optional<ScreenEventType> ToplevelState::After(bool wasActive) const
{
    if (Active() == wasActive) {
        return std::nullopt;
    }
    return Active() ? ScreenEventType::Activate : ScreenEventType::Deactivate;
}

std::optional<ScreenEventType> ToplevelState::Shown(bool shown)
{
    const bool was = Active();
    shown_ = shown;
    // Activation and focus are kept, but count for nothing until Configured is called again.
    if (!shown) {
        // A window shown again is configured afresh, and hands out frames again.
        configured_ = false;
        hidden_ = false;
    }
    return After(was);
}

std::optional<ScreenEventType> ToplevelState::Configured(bool activated)
{
    const bool was = Active();
    configured_ = true;
    activated_ = activated;
    return After(was);
}

std::optional<ScreenEventType> ToplevelState::KeyboardPresent(bool present)
{
    const bool was = Active();
    keyboard_ = present;
    // Losing the keyboard drops the focus, so a keyboard that returns must be given focus anew. On
    // a configured, shown window that was never activated, its arrival yields Deactivate until
    // then.
    focused_ = focused_ && present;
    return After(was);
}

std::optional<ScreenEventType> ToplevelState::KeyboardFocus(bool focused)
{
    const bool was = Active();
    focused_ = focused;
    return After(was);
}

std::optional<ScreenEventType> ToplevelState::FramesWithheld()
{
    const bool was = Active();
    hidden_ = true;
    return After(was);
}

std::optional<ScreenEventType> ToplevelState::FrameDone()
{
    const bool was = Active();
    hidden_ = false;
    return After(was);
}

} // namespace platform
