// Message boxes: their text on standard error always, and over the program's window the
// failure box (platform/sdl/box) when there is a window to draw it in. The window has no
// renderer of its own: the box is drawn by SDL's software renderer into the window's surface
// for as long as it is up, and the picture drawn again after it.
//
// Limitations: an OK button only.
//
// Dependencies: SDL2 (the software renderer); platform/kernel's diagnostics and
// platform/startup's termination signals; platform/sdl/box's failure box.
#include "platform/kernel/diagnostics.h"
#include "platform/startup/termination.h"
#include "platform/sdl/box/failure_box.h"
#include "platform/sdl/sdl_screen.h"

#include <SDL.h>
#include <windows.h>

#include <string>

namespace platform {

int SdlScreen::ShowMessageBox(const MessageBoxRequest& request)
{
    // Standard error always has the text: it reaches a user without a display, and logs.
    if (request.caption.empty()) {
        Report("%s", request.text.c_str());
    } else {
        Report("%s: %s", request.caption.c_str(), request.text.c_str());
    }
    // The box needs the program's window: it is drawn inside it.
    if (window_ == nullptr) {
        return IDOK;
    }
    // The software renderer draws into the window's surface, and its presenting updates the
    // window. Where SDL keeps the surface in a texture of a renderer of its own (Wayland), that
    // renderer is the window's already, and the box draws with it.
    SDL_Renderer* ownRenderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    SDL_Renderer* renderer = ownRenderer != nullptr ? ownRenderer : SDL_GetRenderer(window_);
    std::string error = SDL_GetError();
    bool shown = false;
    if (renderer != nullptr) {
        // A terminating signal ends the box as a close request does; after it, as before it.
        const TerminationListener before = ListenForTermination(QueueCloseRequest);
        shown = RunFailureBox(window_, renderer, request.caption, request.text, request.type == MB_ICONERROR,
                              error);
        ListenForTermination(before);
    }
    if (ownRenderer != nullptr) {
        SDL_DestroyRenderer(ownRenderer);
    }
    if (!shown) {
        Report("cannot show the message box: %s", error.c_str());
    }
    Draw();
    return IDOK;
}

} // namespace platform
