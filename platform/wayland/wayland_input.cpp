// The seat: the keyboard, its keys read through the keymap the compositor hands over
// (libxkbcommon), and the pointer, hidden over the window while the program hides it and drawn
// from the desktop's cursor theme otherwise. While the failure box is up, they are its input. A seat
// without a keyboard, or none at all, is a kiosk's: the window is active without focus.
//
// Limitations: no key repeats; the first seat only; the pointer's first image, not animated.
//
// Dependencies: wayland-client, libxkbcommon; platform/wayland's key translation.
#include "platform/wayland/wayland_screen.h"

#include "platform/sdl/sdl_screen.h"

#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

// Protocol events arrive here with the WaylandScreen as their data pointer and are passed to its
// methods, or turned straight into focus changes and box events. What the handlers leave behind
// links them: the keymap and modifier state decide what a key means, and the serial of the last
// enter is what a cursor change needs. While box_ is set, keys, buttons and motion go to
// TakeBoxEvent; otherwise key presses and motion are queued for the program and buttons are
// dropped. The empty entries must stay, because libwayland calls the listener by position.
struct InputListeners {
    static constexpr wl_keyboard_listener Keyboard{
        [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t file, std::uint32_t size) {
            static_cast<WaylandScreen*>(data)->Keymap(format, file, size);
        },
        [](void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
            auto& screen = *static_cast<WaylandScreen*>(data);
            screen.QueueChange(screen.state_.KeyboardFocus(true));
        },
        [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
            auto& screen = *static_cast<WaylandScreen*>(data);
            screen.QueueChange(screen.state_.KeyboardFocus(false));
        },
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
        [](void* data, wl_pointer*, std::uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
            static_cast<WaylandScreen*>(data)->PointerEntered(serial, x, y);
        },
        [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
            auto& screen = *static_cast<WaylandScreen*>(data);
            // From here until the next enter, SetCursorVisible only stores its flag;
            // PointerEntered applies it with a fresh serial.
            screen.pointerInside_ = false;
            if (screen.box_ != nullptr) {
                screen.TakeBoxEvent({BoxEvent::Kind::PointerLeft});
            }
        },
        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
            static_cast<WaylandScreen*>(data)->PointerMoved(x, y);
        },
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
            auto& screen = *static_cast<WaylandScreen*>(data);
            if (screen.box_ != nullptr) {
                BoxEvent event;
                event.kind = state == WL_POINTER_BUTTON_STATE_PRESSED ? BoxEvent::Kind::ButtonDown
                                                                      : BoxEvent::Kind::ButtonUp;
                // The kernel's code of the left button, which the compositor passes on.
                constexpr std::uint32_t LeftButton = 0x110;
                event.primary = button == LeftButton;
                screen.TakeBoxEvent(event);
            }
        },
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
        [](void*, wl_pointer*) {},
        [](void*, wl_pointer*, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
        nullptr, // high-resolution wheel steps: a later version than the one bound
    };
};

// Compares what the seat offers now with the devices already held, so a repeated announcement
// creates nothing twice. With capabilities 3 (pointer 1, keyboard 2) both are taken; a later 1
// releases the keyboard and leaves the pointer alone.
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
        // A released pointer sends no leave event, so the flag is cleared by hand.
        pointerInside_ = false;
    }
    // Told after each announcement, changed or not; QueueChange queues an event only when state_
    // answers with one.
    QueueChange(state_.KeyboardPresent(keyboard));
}

void WaylandScreen::Keymap(std::uint32_t format, int file, std::uint32_t size)
{
    // The compositor's keymap replaces the one before it; one the program cannot read leaves
    // the keys unread, and says so once.
    GiveBack(keyState_, xkb_state_unref);
    GiveBack(keymap_, xkb_keymap_unref);
    // A size of 0 must not get through: the unsigned size - 1 below would wrap to 4294967295.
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
        // The compiled keymap does not refer to the text, so the mapping can go at once, whether
        // or not compiling succeeded.
        if (text != MAP_FAILED) {
            munmap(text, size);
        }
    }
    // The descriptor belongs to the receiver, so it is closed on each path, also for a format that
    // was not read.
    close(file);
    if (keymap_ != nullptr) {
        keyState_ = xkb_state_new(keymap_);
    }
    // A wrong format, a failed mapping, a failed compile and a failed state all end here. Key and
    // Modifiers test keyState_ and do nothing while it is null.
    if (keyState_ == nullptr) {
        Report("cannot read the compositor's keymap: the keys do nothing");
    }
}

void WaylandScreen::Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                              std::uint32_t group)
{
    if (keyState_ != nullptr) {
        // The compositor sends one effective layout, so it goes in as the locked one with zeros
        // for the other two. Key never updates this state itself; its symbols and held modifiers
        // are only as current as the last call here.
        xkb_state_update_mask(keyState_, depressed, latched, locked, 0, 0, group);
    }
}

// Turns a key into a box event, an action of the screen or a queued KeyDown, in that order of
// precedence. The kernel's Escape, 1, is looked up as keycode 9.
void WaylandScreen::Key(std::uint32_t key, std::uint32_t state)
{
    if (keyState_ == nullptr) {
        return;
    }
    // The keymap counts keys from 8, as X did; the compositor from 0, as the kernel does.
    const xkb_keycode_t code = key + 8;
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    // Tested before releases are dropped, because the box hears of key ups too. A key outside the
    // four below is still delivered, with event.key left at its default.
    if (box_ != nullptr) {
        BoxEvent event;
        event.kind = pressed ? BoxEvent::Kind::KeyDown : BoxEvent::Kind::KeyUp;
        switch (xkb_state_key_get_one_sym(keyState_, code)) {
        case XKB_KEY_Return: event.key = BoxEvent::Key::Return; break;
        case XKB_KEY_KP_Enter: event.key = BoxEvent::Key::KeypadEnter; break;
        case XKB_KEY_space: event.key = BoxEvent::Key::Space; break;
        case XKB_KEY_Escape: event.key = BoxEvent::Key::Escape; break;
        default: break;
        }
        TakeBoxEvent(event);
        return;
    }
    if (!pressed) {
        return;
    }
    // xkbcommon answers 1 for active, 0 for inactive and -1 for a modifier the keymap lacks;
    // testing for more than 0 counts a missing one as not held.
    const auto held = [&](const char* name) {
        return xkb_state_mod_name_is_active(keyState_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    const HeldModifiers modifiers{held(XKB_MOD_NAME_SHIFT), held(XKB_MOD_NAME_CTRL), held(XKB_MOD_NAME_ALT),
                                  held(XKB_MOD_NAME_LOGO)};
    const KeyPress press = KeyPressOf(xkb_state_key_get_one_sym(keyState_, code), modifiers);
    // The two actions of the screen return here, so the program never sees those presses. The
    // others fall through to the virtual key test.
    switch (press.action) {
    case KeyAction::ToggleFullScreen: ToggleFullScreen(); return;
    case KeyAction::TakeScreenshot: SaveScreenshot(); return;
    case KeyAction::Ignore:
    case KeyAction::PassOn: break;
    }
    // Zero means the key has no translation, and nothing is queued.
    if (press.virtualKey != 0) {
        Queue(ScreenEvent{ScreenEventType::KeyDown, press.virtualKey});
    }
}

void WaylandScreen::PointerEntered(std::uint32_t serial, wl_fixed_t x, wl_fixed_t y)
{
    pointerInside_ = true;
    // Setting a cursor takes the serial of the latest enter, so it is stored before either call
    // below uses it.
    pointerSerial_ = serial;
    // An open box needs a visible pointer, even when the program has hidden its own.
    if (!cursorVisible_ && box_ == nullptr) {
        HidePointer();
    } else {
        ShowPointer();
    }
    // A window shown under the pointer has it over it without any motion.
    PointerMoved(x, y);
}

// Converts from 24.8 fixed point, so 384 becomes 1.5. The queued event carries no position:
// QueuePointerMoved merges bursts, and the newest position stands in these fields.
void WaylandScreen::PointerMoved(wl_fixed_t x, wl_fixed_t y)
{
    pointerX_ = wl_fixed_to_double(x);
    pointerY_ = wl_fixed_to_double(y);
    if (box_ != nullptr) {
        TakeBoxEvent({BoxEvent::Kind::PointerMotion});
        return;
    }
    QueuePointerMoved();
}

// Returns false, leaving the cursor as it was, when there is no pointer device or the theme yields
// no arrow.
bool WaylandScreen::ShowPointer()
{
    if (pointer_ == nullptr) {
        return false;
    }
    // Loaded at the first need and kept until ReleaseInput; a load that failed is tried again at
    // the next call.
    if (cursorTheme_ == nullptr) {
        // The desktop's theme and size, as every client takes them.
        const char* size = std::getenv("XCURSOR_SIZE");
        cursorTheme_ =
            wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size != nullptr ? std::atoi(size) : 24, shm_);
    }
    wl_cursor* arrow =
        cursorTheme_ != nullptr ? wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr") : nullptr;
    if (arrow == nullptr || arrow->image_count == 0) {
        return false;
    }
    wl_cursor_image* image = arrow->images[0];
    if (cursorSurface_ == nullptr) {
        cursorSurface_ = wl_compositor_create_surface(compositor_);
    }
    // The buffer belongs to the theme and must not be destroyed here. Attach and damage take
    // effect only with the commit.
    wl_surface_attach(cursorSurface_, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(cursorSurface_, 0, 0, static_cast<std::int32_t>(image->width),
                      static_cast<std::int32_t>(image->height));
    wl_surface_commit(cursorSurface_);
    // The hotspot is the pixel of the image that lies on the pointer's position, such as the
    // arrow's tip.
    wl_pointer_set_cursor(pointer_, pointerSerial_, cursorSurface_,
                          static_cast<std::int32_t>(image->hotspot_x),
                          static_cast<std::int32_t>(image->hotspot_y));
    return true;
}

// Expects pointer_ to be set: PointerEntered runs from that pointer's own listener, and
// SetCursorVisible checks first.
void WaylandScreen::HidePointer()
{
    // No cursor surface is no pointer over this window.
    wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
}

void WaylandScreen::SetCursorVisible(bool visible)
{
    cursorVisible_ = visible;
    // Outside the window there is no current enter serial to use, so the stored flag waits for
    // PointerEntered.
    if (pointerInside_ && pointer_ != nullptr) {
        if (visible) {
            ShowPointer();
        } else {
            HidePointer();
        }
        // Requests are only buffered until a flush; without it the change would wait until events
        // are next read or a picture is drawn.
        wl_display_flush(display_);
    }
}

// Runs when the seat is removed and when the screen is destroyed, in both cases before the seat
// itself is destroyed. Each user goes before what it uses: the key state before its keymap and
// context, the cursor surface before the theme whose buffer it shows.
void WaylandScreen::ReleaseInput()
{
    GiveBack(keyboard_, wl_keyboard_release);
    GiveBack(pointer_, wl_pointer_release);
    pointerInside_ = false;
    GiveBack(keyState_, xkb_state_unref);
    GiveBack(keymap_, xkb_keymap_unref);
    GiveBack(xkb_, xkb_context_unref);
    GiveBack(cursorSurface_, wl_surface_destroy);
    GiveBack(cursorTheme_, wl_cursor_theme_destroy);
}

} // namespace platform
