// The frame-rate counter and its red "FPS:%d" text in the top-left corner of every blended frame.
#pragma once

#include <windows.h>
#include <ddraw.h>

// Frames are counted in back-to-back periods of at least one second; the figure drawn is the
// count of the last period that closed.
struct FrameRateCounter {
    bool PeriodStarted = false;
    DWORD PeriodStart = 0; // timeGetTime() when the current period began
    int FramesCounted = 0;
    int RateShown = 0;
};

extern FrameRateCounter FrameRate;

// Counts one blended frame, closing the period once a second has passed.
void CountFrame();
// Writes the figure on the back buffer through the device context the surface lends.
void DrawFrameRate(IDirectDrawSurface* backBuffer);
