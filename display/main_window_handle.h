// The handle of the program's one window, on its own so that the display, which takes exclusive
// mode on that window, can depend on it without depending on the rest of the shell.
#pragma once

#include <windows.h>

// Set once by InitWindow, also when creation failed; never cleared.
extern HWND MainWindow;
