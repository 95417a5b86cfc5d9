// The failure box on SDL: its picture drawn into the window's surface, each frame shown with
// SDL_UpdateWindowSurface, laid out anew whenever the surface has another size. Return, keypad
// Enter, Space and Esc dismiss it, as does a click on OK. A close request or SIGINT, SIGTERM or
// SIGHUP (SDL_QUIT) ends it too.
//
// What each event does is decided by box_input.h; here SDL's events become its events, and its
// answers become drawing. Events that the program still needs after the box (focus changes, the
// close and quit requests) are put back into SDL's queue, in their order, ahead of anything that
// came after; the box's own input (keys, clicks, pointer motion) and exposures, which it redraws
// itself, are used up.
//
// Limitations: an OK button only; the caption and the message must be in a font fontconfig finds.
//
// Dependencies: SDL2 (window surfaces, events); box/box_input and box/box_picture; the window's
// pixel formats (window_drawing.h).
#include "platform/sdl/failure_box.h"

#include "platform/sdl/window_drawing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

// The pointer may have been hidden over the window; the box needs it for its button.
class PointerShown {
public:
    PointerShown() : shown_(SDL_ShowCursor(SDL_QUERY)) { SDL_ShowCursor(SDL_ENABLE); }
    ~PointerShown() { SDL_ShowCursor(shown_); }
    PointerShown(const PointerShown&) = delete;
    PointerShown& operator=(const PointerShown&) = delete;

private:
    int shown_;
};

// The pointer's place relative to OK, in output pixels; events give it in window coordinates,
// which differ on a scaled (high-density) output. Nowhere near OK when the window has no size.
void PlaceOnButton(SDL_Window* window, const BoxPicture& box, int x, int y, BoxEvent& event)
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0) {
        event.x = event.y = -1;
        return;
    }
    const BoxRect& button = box.Layout().button;
    event.x = static_cast<int>(static_cast<long long>(x) * box.Width() / windowWidth) - button.x;
    event.y = static_cast<int>(static_cast<long long>(y) * box.Height() / windowHeight) - button.y;
}

BoxEvent::Key KeyMeaning(SDL_Keycode key)
{
    switch (key) {
    case SDLK_RETURN: return BoxEvent::Key::Return;
    case SDLK_KP_ENTER: return BoxEvent::Key::KeypadEnter;
    case SDLK_SPACE: return BoxEvent::Key::Space;
    case SDLK_ESCAPE: return BoxEvent::Key::Escape;
    default: return BoxEvent::Key::Other;
    }
}

BoxEvent::Kind WindowEventKind(Uint8 what)
{
    using Kind = BoxEvent::Kind;
    switch (what) {
    case SDL_WINDOWEVENT_CLOSE: return Kind::CloseRequest;
    case SDL_WINDOWEVENT_FOCUS_GAINED: return Kind::FocusGained;
    case SDL_WINDOWEVENT_FOCUS_LOST: return Kind::FocusLost;
    case SDL_WINDOWEVENT_LEAVE: return Kind::PointerLeft;
    case SDL_WINDOWEVENT_SIZE_CHANGED: return Kind::Resized;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED: return Kind::Exposed;
    default: return Kind::Other;
    }
}

// SDL's event as the box's input sees it.
BoxEvent Translate(SDL_Window* window, const BoxPicture& box, const SDL_Event& sdl)
{
    using Kind = BoxEvent::Kind;
    const Uint32 windowId = SDL_GetWindowID(window);
    BoxEvent event;
    switch (sdl.type) {
    case SDL_QUIT: event.kind = Kind::Quit; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Whichever window SDL thinks has the keyboard (none, at times): the box is modal.
        event.kind = sdl.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
        event.key = KeyMeaning(sdl.key.keysym.sym);
        event.repeat = sdl.key.repeat != 0;
        break;
    case SDL_MOUSEMOTION:
        if (sdl.motion.windowID == windowId) {
            event.kind = Kind::PointerMotion;
            PlaceOnButton(window, box, sdl.motion.x, sdl.motion.y, event);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (sdl.button.windowID == windowId) {
            event.kind = sdl.type == SDL_MOUSEBUTTONDOWN ? Kind::ButtonDown : Kind::ButtonUp;
            event.primary = sdl.button.button == SDL_BUTTON_LEFT;
            PlaceOnButton(window, box, sdl.button.x, sdl.button.y, event);
        }
        break;
    case SDL_WINDOWEVENT:
        if (sdl.window.windowID == windowId) {
            event.kind = WindowEventKind(sdl.window.event);
        }
        break;
    default: break;
    }
    return event;
}

// Puts back the events kept for the program ahead of whatever is queued after them.
void GiveBack(std::vector<SDL_Event>& kept)
{
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        kept.push_back(event);
    }
    if (!kept.empty()) {
        SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, SDL_FIRSTEVENT,
                       SDL_LASTEVENT);
    }
}

// The box drawn on the window's surface as it is now, laid out again where its size changed,
// and shown; false, with why in `error`, when it cannot be.
bool Show(SDL_Window* window, BoxPicture& box, BoxInput& input, ButtonLook look, std::string& error)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        error = std::string("cannot draw on the window's surface (") + SDL_GetError() + ")";
        return false;
    }
    const std::optional<WindowFormat> format = DrawableFormat(*surface->format);
    const std::optional<ScreenFormat> copied = CopiedFormat(*surface->format);
    if (!format && !copied) {
        error = UndrawableReason(*surface->format);
        return false;
    }
    if (surface->w != box.Width() || surface->h != box.Height()) {
        if (!box.LayOut(surface->w, surface->h, error)) {
            return false;
        }
        input.Resize(box.Layout().button.width, box.Layout().button.height);
    }
    if (format) {
        box.Draw({static_cast<std::uint32_t*>(surface->pixels), surface->pitch, surface->w, surface->h, {}},
                 *format, look);
    } else {
        // A window of 15 or 16 bits: the box drawn in 32 and each pixel packed into the window's.
        std::vector<std::uint32_t> drawn(static_cast<std::size_t>(surface->w) *
                                         static_cast<std::size_t>(surface->h));
        box.Draw({drawn.data(), surface->w * 4, surface->w, surface->h, {}}, WindowFormat{}, look);
        const PixelView<std::uint16_t> pixels{static_cast<std::uint16_t*>(surface->pixels), surface->pitch,
                                              surface->w, surface->h, *copied};
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) {
                const std::uint32_t pixel =
                    drawn[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->w) +
                          static_cast<std::size_t>(x)];
                pixels.At(x, y) =
                    PackPixel({static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                               static_cast<std::uint8_t>(pixel)},
                              *copied);
            }
        }
    }
    // A failure means the surface was just replaced: the change of size that did it is queued,
    // and the box is drawn again for it.
    SDL_UpdateWindowSurface(window);
    return true;
}

} // namespace

bool RunFailureBox(SDL_Window* window, const BoxTexts& texts, std::string& error)
{
    BoxPicture box;
    if (!box.Open(texts, error)) {
        return false;
    }
    BoxInput input(0, 0);
    if (!Show(window, box, input, input.Look(), error)) {
        return false;
    }
    PointerShown pointer;
    if (SDL_GetMouseFocus() == window) {
        // The pointer may rest on OK already: it shows so from the first frame.
        BoxEvent resting;
        resting.kind = BoxEvent::Kind::PointerMotion;
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        PlaceOnButton(window, box, x, y, resting);
        if (input.Take(resting).action == BoxStep::Action::Redraw &&
            !Show(window, box, input, input.Look(), error)) {
            return false;
        }
    }

    std::vector<SDL_Event> kept;
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) {
            error = std::string("waiting for events failed (") + SDL_GetError() + ")";
            GiveBack(kept);
            return false;
        }
        const BoxStep step = input.Take(Translate(window, box, event));
        if (step.putBack) {
            kept.push_back(event);
        }
        switch (step.action) {
        case BoxStep::Action::Dismiss:
        case BoxStep::Action::End: GiveBack(kept); return true;
        case BoxStep::Action::Rebuild:
        case BoxStep::Action::Redraw:
            if (!Show(window, box, input, step.look, error)) {
                GiveBack(kept);
                return false;
            }
            break;
        case BoxStep::Action::GoOn: break;
        }
    }
}

} // namespace platform
