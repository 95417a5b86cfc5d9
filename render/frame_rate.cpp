#include "render/frame_rate.h"

#include <mmsystem.h>

FrameRateCounter FrameRate;

void CountFrame()
{
    if (!FrameRate.PeriodStarted) {
        FrameRate.PeriodStarted = true;
        FrameRate.PeriodStart = timeGetTime();
    }
    // Unsigned subtraction keeps the elapsed time right across the clock's wrap.
    const DWORD elapsed = timeGetTime() - FrameRate.PeriodStart;
    if (elapsed >= 1000) {
        // The closing frame is counted in neither period; the next one starts after the test.
        FrameRate.PeriodStart = timeGetTime();
        FrameRate.RateShown = FrameRate.FramesCounted;
        FrameRate.FramesCounted = 0;
    } else {
        ++FrameRate.FramesCounted;
    }
}

void DrawFrameRate(IDirectDrawSurface* backBuffer)
{
    char text[32] = {};
    HDC context = NULL;
    // A surface that lends no context gets no text this frame, and there is nothing to give back.
    if (backBuffer->GetDC(&context) != DD_OK)
        return;
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, RGB(255, 0, 0));
    const int length = wsprintfA(text, "FPS:%d", FrameRate.RateShown);
    TextOutA(context, 10, 10, text, length);
    backBuffer->ReleaseDC(context);
}
