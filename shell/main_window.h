// The program's one window: a black borderless popup over the whole screen, which owns the
// exclusive display, follows the program's activation and turns Esc into the end of the run.
#pragma once

#include "display/main_window_handle.h"

#include <windows.h>

// Non-zero while the program is the active one; frames are rendered only then.
extern LONG AppActive;

// Registers the window class, creates the window into MainWindow and shows it with the show
// command the process was started with. False when the window could not be created.
bool InitWindow(HINSTANCE instance, int showCommand);

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
