// What the failure box does with each event, apart from SDL: the box turns SDL's events into
// these, with the pointer's place relative to the OK button, and carries out what comes back.
// A pure piece, so every sequence a person can make is a table test.
#pragma once

#include "platform/sdl/box/layout.h"

namespace platform {

struct BoxEvent {
    enum class Kind {
        KeyDown,
        KeyUp,
        PointerMotion,
        ButtonDown,
        ButtonUp,
        PointerLeft, // the pointer has left the window
        CloseRequest,
        Quit,
        FocusGained,
        FocusLost,
        Exposed, // some of the window must be drawn again
        Resized, // the window's output has another size
        Other,   // anything else, or another window's
    };
    Kind kind = Kind::Other;
    // Key events: what the key means (the keyboard layout applied), and whether the key is held
    // and repeating.
    enum class Key { Return, KeypadEnter, Space, Escape, Other };
    Key key = Key::Other;
    bool repeat = false;
    // Pointer events: the place relative to the OK button's top-left corner, in output pixels;
    // for buttons, whether it was the primary one.
    int x = 0;
    int y = 0;
    bool primary = false;
};

// How the OK button is drawn.
enum class ButtonLook { Normal, Hover, Pressed };

struct BoxStep {
    enum class Action {
        GoOn,    // nothing to draw
        Redraw,  // draw the box again, the button as `look`
        Rebuild, // lay the box out anew for the output's size, then draw it
        Dismiss, // the user has answered: the box goes
        End,     // the program is asked to end: the box goes
    };
    Action action = Action::GoOn;
    ButtonLook look = ButtonLook::Normal;
    // The program still needs the event after the box: it goes back into the queue, in order
    // with the others kept, ahead of whatever is queued behind them.
    bool putBack = false;
};

class BoxInput {
public:
    // The OK button's size in output pixels; drawn normal until the pointer comes over it.
    BoxInput(int buttonWidth, int buttonHeight) : button_{0, 0, buttonWidth, buttonHeight} {}

    // The button after the box was laid out again.
    void Resize(int buttonWidth, int buttonHeight) { button_ = {0, 0, buttonWidth, buttonHeight}; }

    BoxStep Take(const BoxEvent& event);
    ButtonLook Look() const { return look_; }

private:
    bool Over(const BoxEvent& event) const { return button_.Contains(event.x, event.y); }

    BoxRect button_; // where events place the pointer: relative to OK's top-left corner
    ButtonLook look_ = ButtonLook::Normal;
    bool pressed_ = false; // the primary button went down on OK and is still held
};

} // namespace platform
