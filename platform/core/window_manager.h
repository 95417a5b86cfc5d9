// What the rest of the stand-in needs to know of the window manager's state.
#pragma once

#include <windows.h>

namespace platform {

// True while the handle names a window that exists.
bool IsWindowHandle(HWND window);
// True while the program's window is the active one.
bool ProgramIsActive();

} // namespace platform
