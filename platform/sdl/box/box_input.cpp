#include "platform/sdl/box/box_input.h"

namespace platform {

BoxStep BoxInput::Take(const BoxEvent& event)
{
    using Kind = BoxEvent::Kind;
    using Action = BoxStep::Action;
    const ButtonLook before = look_;
    Action action = Action::GoOn;
    bool putBack = false;
    switch (event.kind) {
    case Kind::KeyDown:
        // A key held down since before the box repeats; the box answers only a new press.
        if (!event.repeat && event.key != BoxEvent::Key::Other) {
            action = Action::Dismiss;
        }
        break;
    case Kind::PointerMotion:
        look_ = !Over(event) ? ButtonLook::Normal : pressed_ ? ButtonLook::Pressed : ButtonLook::Hover;
        break;
    case Kind::ButtonDown:
        if (event.primary && Over(event)) {
            pressed_ = true;
            look_ = ButtonLook::Pressed;
        }
        break;
    case Kind::ButtonUp:
        if (event.primary) {
            // A click is a press and a release both on OK, as a person expects of a button.
            const bool over = Over(event);
            if (pressed_ && over) {
                action = Action::Dismiss;
            }
            pressed_ = false;
            look_ = over ? ButtonLook::Hover : ButtonLook::Normal;
        }
        break;
    case Kind::PointerLeft: look_ = ButtonLook::Normal; break;
    case Kind::CloseRequest:
    case Kind::Quit:
        action = Action::End;
        putBack = true;
        break;
    case Kind::FocusLost:
        // A press the window no longer follows is no click.
        if (pressed_ && look_ == ButtonLook::Pressed) {
            look_ = ButtonLook::Hover;
        }
        pressed_ = false;
        putBack = true;
        break;
    case Kind::FocusGained: putBack = true; break;
    case Kind::Exposed: action = Action::Redraw; break;
    case Kind::Resized: action = Action::Rebuild; break;
    case Kind::KeyUp:
    case Kind::Other: break;
    }
    if (action == Action::GoOn && look_ != before) {
        action = Action::Redraw;
    }
    return {action, look_, putBack};
}

} // namespace platform
