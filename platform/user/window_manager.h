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

// Names the window manager as the screen's change listener: from then on, installing a screen
// first forgets the classes, the window, the activation and the queued messages of the one
// before. ConnectServices (platform/ddraw) calls it.
void ConnectWindowManager();

// What the display hears from the window manager: a change of activation, and the display
// taking all surface memory away, as on a mode change. DirectDraw names itself, so the window
// manager needs nothing of the display.
struct DisplayListener {
    void (*activationChanged)(bool active);
    void (*surfacesLost)();
};
// Null for nobody.
void ListenForDisplay(const DisplayListener* listener);
// Tells the display that its surface memory is gone.
void ReportSurfacesLost();
// Forgets every class and window, the activation and the pointer shape, without sending any
// message: they belonged to the screen that is being replaced.
void ResetWindowManager();

} // namespace platform
