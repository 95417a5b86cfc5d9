// The multimedia timer's clock: the installed screen's, so that a test can set the time, else
// the monotonic clock the screens keep by default.
#include "platform/screen/screen.h"

#include <mmsystem.h>

extern "C" DWORD WINAPI timeGetTime(void)
{
    if (platform::Screen* screen = platform::CurrentScreen()) {
        return screen->Milliseconds();
    }
    return platform::MonotonicMilliseconds();
}
