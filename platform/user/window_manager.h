// What the rest of the stand-in needs to know of the window manager's state.
#pragma once

#include <windows.h>

namespace platform {

// True while the handle names a window that exists.
bool IsWindowHandle(HWND window);
// True while the program's window is the active one.
bool ProgramIsActive();

// The program's one top-level window; NULL while there is none.
HWND ProgramWindow();
// Makes the program active or inactive. On a change the display hears of it first, then the
// window gets WM_ACTIVATEAPP; without a window the program cannot become active.
void SetProgramActivation(bool active);
// Forgets every class and window, the activation and the pointer shape, without sending any
// message: they belonged to the screen that is being replaced.
void ResetWindowManager();

} // namespace platform
