// The thread's message queue, as the window manager sees it.
#pragma once

#include <windows.h>

namespace platform {

// Drops every posted message and a pending quit.
void ResetMessageQueue();
// Drops the messages posted to a window that is being destroyed.
void DiscardMessagesFor(HWND window);

} // namespace platform
