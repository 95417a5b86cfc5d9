// A display server that goes away while the program runs, said in the program's words. The X
// library's own answer to a broken connection is a line without the program's name, ended by a
// carriage return, and its exit; SDL's Wayland driver turns a broken connection into a quit
// request, so that the program would end as if closed, with exit code 0.
//
// Dependencies: Xlib; SDL2 (a window's Wayland display); libwayland-client as SDL loaded it.
#pragma once

#include <SDL.h>

#include <string>

namespace platform {

// Video has started on the display server the lines call `serverAt` ("the X server at
// DISPLAY=':1'"). From now on, a connection to it that breaks ends the program at once with
// "<program>: <serverAt> closed the connection" on standard error and exit code 1: nothing can
// be drawn or asked any more. On X11 the X library says so, to a handler of the process.
void EndOnLostConnection(const std::string& serverAt);

// For SDL's quit request: where it came of the window's Wayland connection failing (the
// compositor ended, or ended it), ends the program as above; otherwise returns.
void EndIfWaylandConnectionLost(SDL_Window* window);

} // namespace platform
