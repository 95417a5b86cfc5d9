// Our own declaration of the multimedia timer's millisecond clock.
#pragma once

#include <windows.h>

extern "C" {

// Milliseconds since the system started; wraps to 0 after 2^32 ms.
DWORD WINAPI timeGetTime(void);
}
