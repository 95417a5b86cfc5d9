// The seat: the keyboard, its keys read through the keymap the compositor hands over
// (libxkbcommon), and the pointer, hidden over the window while the program hides it. A seat
// without a keyboard, or none at all, is a kiosk's: the window is active without focus.
//
// Limitations: no key repeats; the first seat only.
//
// Dependencies: wayland-client, libxkbcommon; platform/wayland's key translation.
#include "platform/wayland/wayland_screen.h"

#include "platform/sdl/sdl_screen.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

struct InputListeners {
    static constexpr wl_keyboard_listener Keyboard{
        [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t file, std::uint32_t size) {
            static_cast<WaylandScreen*>(data)->Keymap(format, file, size);
        },
        [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
        [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
            static_cast<WaylandScreen*>(data)->Key(key, state);
        },
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
           std::uint32_t locked, std::uint32_t group) {
            static_cast<WaylandScreen*>(data)->Modifiers(depressed, latched, locked, group);
        },
        [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
    };

    static constexpr wl_pointer_listener Pointer{
        [](void* data, wl_pointer*, std::uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
            static_cast<WaylandScreen*>(data)->PointerEntered(serial);
        },
        [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
            static_cast<WaylandScreen*>(data)->pointerInside_ = false;
        },
        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {
            static_cast<WaylandScreen*>(data)->QueuePointerMoved();
        },
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
        [](void*, wl_pointer*) {},
        [](void*, wl_pointer*, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
        nullptr, // high-resolution wheel steps: a later version than the one bound
    };
};

void WaylandScreen::SeatCapabilities(std::uint32_t capabilities)
{
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &InputListeners::Keyboard, this);
    } else if (!keyboard && keyboard_ != nullptr) {
        wl_keyboard_release(keyboard_);
        keyboard_ = nullptr;
    }
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (pointer && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &InputListeners::Pointer, this);
    } else if (!pointer && pointer_ != nullptr) {
        wl_pointer_release(pointer_);
        pointer_ = nullptr;
        pointerInside_ = false;
    }
    QueueChange(state_.KeyboardPresent(keyboard));
}

void WaylandScreen::Keymap(std::uint32_t format, int file, std::uint32_t size)
{
    // The compositor's keymap replaces the one before it; one the program cannot read leaves
    // the keys unread, and says so once.
    if (keyState_ != nullptr) {
        xkb_state_unref(keyState_);
        keyState_ = nullptr;
    }
    if (keymap_ != nullptr) {
        xkb_keymap_unref(keymap_);
        keymap_ = nullptr;
    }
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        if (xkb_ == nullptr) {
            xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        }
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
        if (text != MAP_FAILED && xkb_ != nullptr) {
            // The text ends in a zero byte within its size.
            keymap_ = xkb_keymap_new_from_buffer(xkb_, static_cast<const char*>(text), size - 1,
                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
        if (text != MAP_FAILED) {
            munmap(text, size);
        }
    }
    close(file);
    if (keymap_ != nullptr) {
        keyState_ = xkb_state_new(keymap_);
    }
    if (keyState_ == nullptr) {
        Report("cannot read the compositor's keymap: the keys do nothing");
    }
}

void WaylandScreen::Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                              std::uint32_t group)
{
    if (keyState_ != nullptr) {
        xkb_state_update_mask(keyState_, depressed, latched, locked, 0, 0, group);
    }
}

void WaylandScreen::Key(std::uint32_t key, std::uint32_t state)
{
    if (keyState_ == nullptr || state != WL_KEYBOARD_KEY_STATE_PRESSED) {
        return;
    }
    // The keymap counts keys from 8, as X did; the compositor from 0, as the kernel does.
    const xkb_keycode_t code = key + 8;
    const auto held = [&](const char* name) {
        return xkb_state_mod_name_is_active(keyState_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    const HeldModifiers modifiers{held(XKB_MOD_NAME_SHIFT), held(XKB_MOD_NAME_CTRL), held(XKB_MOD_NAME_ALT),
                                  held(XKB_MOD_NAME_LOGO)};
    const KeyPress press = KeyPressOf(xkb_state_key_get_one_sym(keyState_, code), modifiers);
    switch (press.action) {
    case KeyAction::ToggleFullScreen: ToggleFullScreen(); return;
    case KeyAction::TakeScreenshot: SaveScreenshot(); return;
    case KeyAction::Ignore:
    case KeyAction::PassOn: break;
    }
    if (press.virtualKey != 0) {
        Queue(ScreenEvent{ScreenEventType::KeyDown, press.virtualKey});
    }
}

void WaylandScreen::PointerEntered(std::uint32_t serial)
{
    pointerInside_ = true;
    pointerSerial_ = serial;
    if (!cursorVisible_) {
        HidePointer();
    }
    // A window shown under the pointer has it over it without any motion.
    QueuePointerMoved();
}

void WaylandScreen::HidePointer()
{
    // No cursor surface is no pointer over this window.
    wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
}

void WaylandScreen::SetCursorVisible(bool visible)
{
    cursorVisible_ = visible;
    if (!visible && pointerInside_ && pointer_ != nullptr) {
        HidePointer();
        wl_display_flush(display_);
    }
}

void WaylandScreen::ReleaseInput()
{
    if (keyboard_ != nullptr) {
        wl_keyboard_release(keyboard_);
        keyboard_ = nullptr;
    }
    if (pointer_ != nullptr) {
        wl_pointer_release(pointer_);
        pointer_ = nullptr;
    }
    pointerInside_ = false;
    if (keyState_ != nullptr) {
        xkb_state_unref(keyState_);
        keyState_ = nullptr;
    }
    if (keymap_ != nullptr) {
        xkb_keymap_unref(keymap_);
        keymap_ = nullptr;
    }
    if (xkb_ != nullptr) {
        xkb_context_unref(xkb_);
        xkb_ = nullptr;
    }
}

} // namespace platform
