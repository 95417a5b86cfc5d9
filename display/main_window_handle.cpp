/*
 * Holds the window handle, null at start, that InitDisplay uses.
 */
#include "display/main_window_handle.h"

HWND MainWindow = NULL;
