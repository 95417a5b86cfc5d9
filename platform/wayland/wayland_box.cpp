// The failure box on Wayland: the failure box's picture (platform/sdl/box/box_picture.h), the
// one the SDL screen draws, drawn into a wl_shm buffer of the window's whole size, which the
// window's surface shows instead of the picture while the box is up. Return, keypad Enter, Space and Esc dismiss it,
// as does a click on OK, with the desktop's pointer shown over it; the compositor's close
// request and SIGINT, SIGTERM and SIGHUP end it too, and stay queued for the program. What each
// event does is decided by box_input.h.
//
// Limitations: an OK button only; without a seat (a kiosk) only a close request or a signal ends
// it.
//
// Dependencies: wayland-client; platform/sdl/box's picture and input; platform/kernel's lines.
#include "platform/wayland/wayland_screen.h"

#include "platform/kernel/diagnostics.h"
#include "platform/sdl/box/box_picture.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/startup/termination.h"

#include <windows.h>

#include <cstdint>
#include <limits>

namespace platform {

struct WaylandScreen::Box {
    BoxPicture picture;
    BoxInput input{0, 0};
    // Two, each drawn only once the compositor has let it go.
    std::unique_ptr<ShmBuffer> buffers[2];
    bool done = false;
    bool redraw = false;
    ButtonLook look = ButtonLook::Normal;
};

int WaylandScreen::ShowMessageBox(const MessageBoxRequest& request)
{
    // The lines the platform wrote for this failure, before the box's own.
    const BoxTexts texts{request.caption, request.text, TakeRecentProblems(CauseLinesShown),
                         request.type == MB_ICONERROR};
    // Standard error always has the text: it reaches a user without a display, and logs.
    if (request.caption.empty()) {
        Report("%s", request.text.c_str());
    } else {
        Report("%s: %s", request.caption.c_str(), request.text.c_str());
    }
    // The box is drawn inside the program's window.
    if (!mapped_) {
        return IDOK;
    }
    // A terminating signal ends the box as a close request does.
    ListenForSignals();
    std::string error;
    if (!RunFailureBox(texts, error)) {
        Report("cannot show the message box: %s", error.c_str());
    }
    return IDOK;
}

bool WaylandScreen::RunFailureBox(const BoxTexts& texts, std::string& error)
{
    Box box;
    if (!box.picture.Open(texts, error)) {
        return false;
    }
    box_ = &box;
    bool shown = DrawBox(box.look, error);
    if (shown && pointerInside_) {
        // The pointer shows over the box, and may rest on OK already.
        ShowPointer();
        TakeBoxEvent({BoxEvent::Kind::PointerMotion});
    }
    while (shown && !box.done) {
        // A new size for the window lays the box out anew.
        if (box.redraw || redraw_) {
            box.redraw = false;
            redraw_ = false;
            shown = DrawBox(box.look, error);
            continue;
        }
        if (windowCommitOwed_) {
            CommitWindow();
        }
        ReadEvents(-1);
        if (closeRequested.exchange(false)) {
            Queue(ScreenEvent{ScreenEventType::CloseRequest});
            CloseRequestTaken();
            TakeBoxEvent({BoxEvent::Kind::Quit});
        }
    }
    box_ = nullptr;
    if (pointerInside_ && !cursorVisible_) {
        HidePointer();
    }
    // The picture, or black, back in its place.
    DrawPicture(true, false);
    return shown;
}

void WaylandScreen::TakeBoxEvent(BoxEvent event)
{
    if (event.kind == BoxEvent::Kind::PointerMotion || event.kind == BoxEvent::Kind::ButtonDown ||
        event.kind == BoxEvent::Kind::ButtonUp) {
        // In the box's pixels, from OK's corner.
        int width = 0;
        int height = 0;
        int scale = 1;
        WindowSize(width, height, scale);
        const BoxRect& button = box_->picture.Layout().button;
        event.x = static_cast<int>(pointerX_ * scale) - button.x;
        event.y = static_cast<int>(pointerY_ * scale) - button.y;
    }
    const BoxStep step = box_->input.Take(event);
    switch (step.action) {
    case BoxStep::Action::Dismiss:
    case BoxStep::Action::End: box_->done = true; break;
    case BoxStep::Action::Rebuild:
    case BoxStep::Action::Redraw:
        box_->redraw = true;
        box_->look = step.look;
        break;
    case BoxStep::Action::GoOn: break;
    }
}

bool WaylandScreen::DrawBox(ButtonLook look, std::string& error)
{
    int width = 0;
    int height = 0;
    int scale = 1;
    WindowSize(width, height, scale);
    const int pixelWidth = width * scale;
    const int pixelHeight = height * scale;
    if (box_->picture.Width() != pixelWidth || box_->picture.Height() != pixelHeight) {
        if (!box_->picture.LayOut(pixelWidth, pixelHeight, error)) {
            return false;
        }
        box_->input.Resize(box_->picture.Layout().button.width, box_->picture.Layout().button.height);
    }
    ShmBuffer* free = nullptr;
    for (std::unique_ptr<ShmBuffer>& buffer : box_->buffers) {
        if (buffer != nullptr && !buffer->Busy() &&
            (buffer->Width() != pixelWidth || buffer->Height() != pixelHeight)) {
            buffer.reset();
        }
        if (buffer == nullptr) {
            buffer = ShmBuffer::Make(shm_, pixelWidth, pixelHeight, error);
            if (buffer == nullptr) {
                return false;
            }
        }
        if (!buffer->Busy()) {
            free = buffer.get();
            break;
        }
    }
    if (free == nullptr) {
        // Both are on the screen still: drawn once one comes back.
        box_->redraw = true;
        ReadEvents(-1);
        return true;
    }
    SDL_Surface& pixels = free->Surface();
    box_->picture.Draw({static_cast<std::uint32_t*>(pixels.pixels), pixels.pitch, pixels.w, pixels.h, {}},
                       WindowFormat{}, look);
    wl_surface_attach(surface_, free->Buffer(), 0, 0);
    wl_surface_set_buffer_scale(surface_, scale);
    constexpr std::int32_t All = std::numeric_limits<std::int32_t>::max();
    wl_surface_damage(surface_, 0, 0, All, All);
    SetOpaque({pixelWidth, pixelHeight, scale});
    CommitWindow();
    firstBufferOwed_ = false;
    free->Committed();
    wl_display_flush(display_);
    return true;
}

} // namespace platform
