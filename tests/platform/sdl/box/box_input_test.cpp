// The failure box's answer to each event of a sequence, on an OK button 80x30: what it draws, when
// it goes, and which events it keeps for the program.
#include "platform/sdl/box/box_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::BoxEvent;
using platform::BoxInput;
using platform::BoxStep;
using platform::ButtonLook;
using Kind = BoxEvent::Kind;
using Key = BoxEvent::Key;
using Action = BoxStep::Action;

// Places count from 0, so OK covers x 0 to 79 and y 0 to 29; 80 and 30 are already outside.
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 30;

// Fields not set here keep the defaults of BoxEvent, so a case states just what matters to it.
BoxEvent Of(Kind kind)
{
    BoxEvent event;
    event.kind = kind;
    return event;
}

// A repeat stands for a key held down, which must not dismiss a box that appeared under the
// finger.
BoxEvent KeyDown(Key key, bool repeat = false)
{
    BoxEvent event = Of(Kind::KeyDown);
    event.key = key;
    event.repeat = repeat;
    return event;
}

BoxEvent KeyUp(Key key)
{
    BoxEvent event = Of(Kind::KeyUp);
    event.key = key;
    return event;
}

// Pointer events at a place relative to OK's top-left corner.
BoxEvent Pointer(Kind kind, int x, int y, bool primary = true)
{
    BoxEvent event = Of(kind);
    event.x = x;
    event.y = y;
    event.primary = primary;
    return event;
}
// The middle of OK, (40, 15), well away from its edges.
BoxEvent OnOk(Kind kind, bool primary = true)
{
    return Pointer(kind, ButtonWidth / 2, ButtonHeight / 2, primary);
}
// At (100, 15), level with the middle of OK, so it is x alone that puts the pointer outside.
BoxEvent BesideOk(Kind kind)
{
    return Pointer(kind, ButtonWidth + 20, ButtonHeight / 2);
}

// The look is given even when nothing is to be drawn, because the test compares it after each
// event.
constexpr BoxStep GoOn(ButtonLook look = ButtonLook::Normal, bool putBack = false)
{
    return {Action::GoOn, look, putBack};
}
// A redraw can put its event back too: focus lost during a press turns Pressed into Hover, and the
// program still gets the event.
constexpr BoxStep Redraw(ButtonLook look, bool putBack = false)
{
    return {Action::Redraw, look, putBack};
}
// The event that dismisses the box is used up by it, so it is not put back.
constexpr BoxStep Dismiss(ButtonLook look = ButtonLook::Normal)
{
    return {Action::Dismiss, look, false};
}
// Quit and close requests end the box but are meant for the program, so they are put back.
constexpr BoxStep End(ButtonLook look = ButtonLook::Normal)
{
    return {Action::End, look, true};
}

constexpr ButtonLook Normal = ButtonLook::Normal;
constexpr ButtonLook Hover = ButtonLook::Hover;
constexpr ButtonLook Pressed = ButtonLook::Pressed;
constexpr bool Kept = true;

// One event and the full answer expected to it, given what the events before it in the sequence
// left behind.
struct Exchange {
    BoxEvent event;
    BoxStep step;
};

// Gives failures a word to print instead of an enumerator's number. With no default in the switch,
// a compiler can warn when a new action has no name here.
std::string Name(Action action)
{
    switch (action) {
    case Action::GoOn: return "go on";
    case Action::Redraw: return "redraw";
    case Action::Rebuild: return "rebuild";
    case Action::Dismiss: return "dismiss";
    case Action::End: return "end";
    }
    return "?";
}

// Whatever is neither pressed nor hover reads as normal, so a look added to the enum needs its own
// name here or the test cannot tell it from normal.
const char* Name(ButtonLook look)
{
    return look == Pressed ? "pressed" : look == Hover ? "hover" : "normal";
}

TEST(BoxInput, AnswersEachEventOfASequence)
{
    // The looks follow two facts, whether the pointer is on OK and whether a press that began
    // there is still held: both give Pressed, the pointer alone Hover, otherwise Normal. A click
    // needs both at the release. For a press released beside OK, the release ends the press, so a
    // later release on OK gives just Hover. A change of look asks for a redraw unless the event
    // dismisses the box; an exposure asks for one even when the look stays.
    const struct {
        const char* name;
        std::vector<Exchange> sequence;
    } cases[] = {
        {"Return dismisses", {{KeyDown(Key::Return), Dismiss()}}},
        {"keypad Enter dismisses", {{KeyDown(Key::KeypadEnter), Dismiss()}}},
        {"Space dismisses", {{KeyDown(Key::Space), Dismiss()}}},
        {"Esc dismisses", {{KeyDown(Key::Escape), Dismiss()}}},
        {"other keys and key releases do nothing",
         {{KeyDown(Key::Other), GoOn()}, {KeyUp(Key::Return), GoOn()}, {KeyDown(Key::Return), Dismiss()}}},
        {"a key held since before the box repeats and is ignored",
         {{KeyDown(Key::Return, true), GoOn()},
          {KeyDown(Key::Escape, true), GoOn()},
          {KeyUp(Key::Return), GoOn()},
          {KeyDown(Key::Return), Dismiss()}}},
        {"a click on OK dismisses",
         {{OnOk(Kind::PointerMotion), Redraw(Hover)},
          {OnOk(Kind::ButtonDown), Redraw(Pressed)},
          {OnOk(Kind::ButtonUp), Dismiss(Hover)}}},
        {"a press on OK released beside it does not",
         {{OnOk(Kind::ButtonDown), Redraw(Pressed)},
          {BesideOk(Kind::PointerMotion), Redraw(Normal)},
          {BesideOk(Kind::ButtonUp), GoOn(Normal)},
          {OnOk(Kind::ButtonUp), Redraw(Hover)}}},
        {"a press beside OK released on it does not",
         {{BesideOk(Kind::ButtonDown), GoOn()},
          {OnOk(Kind::PointerMotion), Redraw(Hover)},
          {OnOk(Kind::ButtonUp), GoOn(Hover)}}},
        {"a press held while the pointer leaves OK and comes back is a click",
         {{OnOk(Kind::ButtonDown), Redraw(Pressed)},
          {Of(Kind::PointerLeft), Redraw(Normal)},
          {OnOk(Kind::PointerMotion), Redraw(Pressed)},
          {OnOk(Kind::ButtonUp), Dismiss(Hover)}}},
        {"other buttons do not click",
         {{OnOk(Kind::PointerMotion), Redraw(Hover)},
          {OnOk(Kind::ButtonDown, false), GoOn(Hover)},
          {OnOk(Kind::ButtonUp, false), GoOn(Hover)}}},
        {"OK ends where its rectangle does",
         {{Pointer(Kind::PointerMotion, 0, 0), Redraw(Hover)},
          {Pointer(Kind::PointerMotion, ButtonWidth - 1, ButtonHeight - 1), GoOn(Hover)},
          {Pointer(Kind::PointerMotion, ButtonWidth, ButtonHeight - 1), Redraw(Normal)},
          {Pointer(Kind::PointerMotion, 0, ButtonHeight), GoOn(Normal)},
          {Pointer(Kind::PointerMotion, -1, 0), GoOn(Normal)}}},
        {"a press the window loses with the focus is no click",
         {{OnOk(Kind::ButtonDown), Redraw(Pressed)},
          {Of(Kind::FocusLost), Redraw(Hover, Kept)},
          {Of(Kind::FocusGained), GoOn(Hover, Kept)},
          {OnOk(Kind::ButtonUp), GoOn(Hover)}}},
        {"quit ends it, kept with the focus changes before it and nothing else",
         {{Of(Kind::FocusLost), GoOn(Normal, Kept)},
          {KeyDown(Key::Other), GoOn()},
          {OnOk(Kind::PointerMotion), Redraw(Hover)},
          {Of(Kind::FocusGained), GoOn(Hover, Kept)},
          {Of(Kind::Quit), End(Hover)}}},
        {"a close request ends it and is kept", {{Of(Kind::CloseRequest), End()}}},
        {"an exposure redraws the button as it is",
         {{Of(Kind::Exposed), Redraw(Normal)},
          {OnOk(Kind::ButtonDown), Redraw(Pressed)},
          {Of(Kind::Exposed), Redraw(Pressed)}}},
        {"a new size lays it out again", {{Of(Kind::Resized), {Action::Rebuild, Normal, false}}}},
        {"other events do nothing", {{Of(Kind::Other), GoOn()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh, or a press or hover left by one sequence would change the
        // answers in the next.
        BoxInput input(ButtonWidth, ButtonHeight);
        for (std::size_t i = 0; i < c.sequence.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "event " << i);
            const BoxStep& expected = c.sequence[i].step;
            // Taken once per event and kept, since a second call would count as another event and
            // could change the state being tested.
            const BoxStep step = input.Take(c.sequence[i].event);
            EXPECT_EQ(Name(step.action), Name(expected.action));
            // This Name returns a C string, so the text must be compared; EXPECT_EQ would compare
            // the pointers.
            EXPECT_STREQ(Name(step.look), Name(expected.look));
            EXPECT_EQ(step.putBack, expected.putBack);
            // The stored look must agree with the one just answered, also after the events that
            // dismiss or end the box.
            EXPECT_STREQ(Name(input.Look()), Name(step.look));
        }
    }
}

// A layout made anew can change OK's size; places are judged by the new one.
TEST(BoxInput, JudgesPlacesByTheButtonAfterAResize)
{
    BoxInput input(ButtonWidth, ButtonHeight);
    // x is 90, past the 80 of the first width.
    EXPECT_EQ(input.Take(Pointer(Kind::PointerMotion, ButtonWidth + 10, 5)).look, Normal);
    // OK is now 160 wide, so the same x of 90 lies inside it; sending the same event again shows
    // that the new width made the difference.
    input.Resize(2 * ButtonWidth, ButtonHeight);
    EXPECT_EQ(input.Take(Pointer(Kind::PointerMotion, ButtonWidth + 10, 5)).look, Hover);
}

} // namespace
