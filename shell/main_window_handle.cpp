/*
 * Defines the window handle that display and shell code share.
 */
#include "shell/main_window_handle.h"

HWND MainWindow = NULL;
