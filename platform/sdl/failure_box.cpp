// For now SDL's own message box, owned by the window.
#include "platform/sdl/failure_box.h"

namespace platform {

bool RunFailureBox(SDL_Window* window, SDL_Renderer*, const std::string& caption,
                   const std::string& text, bool isError, std::string& error)
{
    const Uint32 flags = isError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), window) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

} // namespace platform
