/*
 * Checks KeyPressOf against a table: a keysym and the held modifiers go in, and an action and a
 * Windows virtual-key code come out. Keys that toggle full screen or take a screenshot yield their
 * action with virtual key 0, and the others are passed on, with 0 again where no code is expected.
 * Modifiers can change what a symbol means, so Return stands in three rows with three different
 * results.
 */
#include "platform/wayland/key_translation.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

using platform::HeldModifiers;
using platform::KeyAction;

TEST(KeyPressOf, GivesTheKeysTheSdlScreensMeaning)
{
    const HeldModifiers none;
    // The flags are positional: the rows below use the first as Shift, the second as Control and
    // the third as Alt.
    const HeldModifiers alt{false, false, true, false};
    const HeldModifiers shift{true, false, false, false};
    const HeldModifiers controlAlt{false, true, true, false};
    const struct {
        const char* what;
        xkb_keysym_t symbol;
        HeldModifiers held;
        KeyAction action;
        // 0 means no virtual key. F13 is written VK_F1 + 12 because the codes of the function keys
        // follow one another: 0x70 + 12 = 0x7C.
        unsigned virtualKey;
    } cases[] = {
        {"Escape", XKB_KEY_Escape, none, KeyAction::PassOn, VK_ESCAPE},
        {"Alt+Return", XKB_KEY_Return, alt, KeyAction::ToggleFullScreen, 0},
        {"Alt+keypad Enter", XKB_KEY_KP_Enter, alt, KeyAction::ToggleFullScreen, 0},
        {"Ctrl+Alt+Return, the desktop's", XKB_KEY_Return, controlAlt, KeyAction::PassOn, 0},
        {"Return", XKB_KEY_Return, none, KeyAction::PassOn, VK_RETURN},
        {"F11", XKB_KEY_F11, none, KeyAction::ToggleFullScreen, 0},
        {"F12", XKB_KEY_F12, none, KeyAction::TakeScreenshot, 0},
        {"Print", XKB_KEY_Print, none, KeyAction::TakeScreenshot, 0},
        {"F1", XKB_KEY_F1, none, KeyAction::PassOn, VK_F1},
        {"F13", XKB_KEY_F13, none, KeyAction::PassOn, VK_F1 + 12},
        {"a", XKB_KEY_a, none, KeyAction::PassOn, 'A'},
        {"Shift+a, which the keymap makes A", XKB_KEY_A, shift, KeyAction::PassOn, 'A'},
        {"7", XKB_KEY_7, none, KeyAction::PassOn, '7'},
        {"Alt+a, a system key", XKB_KEY_a, alt, KeyAction::PassOn, 0},
        {"Page Down", XKB_KEY_Next, none, KeyAction::PassOn, VK_NEXT},
        {"a key without a virtual key", XKB_KEY_eacute, none, KeyAction::PassOn, 0},
        {"no symbol", XKB_KEY_NoSymbol, none, KeyAction::PassOn, 0},
    };
    for (const auto& c : cases) {
        const platform::KeyPress press = platform::KeyPressOf(c.symbol, c.held);
        EXPECT_EQ(press.action, c.action) << c.what;
        EXPECT_EQ(press.virtualKey, c.virtualKey) << c.what;
    }
}

} // namespace
