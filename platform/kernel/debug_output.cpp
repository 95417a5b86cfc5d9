// The debugger output channel: the installed screen hears each text, so tests can read what
// the program said; without a screen the texts go to standard error.
#include "platform/screen/screen.h"

#include <windows.h>

#include <cstdio>

extern "C" void WINAPI OutputDebugStringA(LPCSTR lpOutputString)
{
    if (lpOutputString == nullptr) {
        return;
    }
    if (platform::Screen* screen = platform::CurrentScreen()) {
        screen->DebugOutput(lpOutputString);
    } else {
        std::fputs(lpOutputString, stderr);
    }
}
