#include "platform/sdl/lost_connection.h"

#include "platform/kernel/diagnostics.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <unistd.h>

namespace platform {

namespace {

// Made once, before any connection can break.
std::string lostLine;

[[noreturn]] void EndLost()
{
    ReportProblem(lostLine);
    // The connection is gone: SDL's own ending would call the display's library again, which on
    // X11 would only come back here.
    _exit(1);
}

int EndOnXInputOutputError(Display*)
{
    EndLost();
}

// Whether the window's Wayland connection has failed; false for a window that is not a Wayland
// window.
bool WaylandConnectionLost(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WAYLAND) {
        return false;
    }
    // SDL loaded the library itself, privately: its function is found in it, never loaded anew.
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return false;
    }
    using GetError = int (*)(void*);
    const auto getError = reinterpret_cast<GetError>(dlsym(library, "wl_display_get_error"));
    const bool lost = getError != nullptr && getError(info.info.wl.display) != 0;
    dlclose(library);
    return lost;
}

} // namespace

void EndOnLostConnection(const std::string& serverAt)
{
    lostLine = serverAt + " closed the connection";
    // Any X connection of the process, SDL's among them; a handler set later would replace it.
    XSetIOErrorHandler(EndOnXInputOutputError);
}

void EndIfWaylandConnectionLost(SDL_Window* window)
{
    if (!lostLine.empty() && WaylandConnectionLost(window)) {
        EndLost();
    }
}

} // namespace platform
