// The display state: the DirectDraw object, the flip chain, the two picture surfaces and the
// pixel layout's channel mask, with their set-up, their recovery after surface loss and their
// release.
#pragma once

#include <windows.h>
#include <ddraw.h>

// Each reference is null or holds the one reference this record owns; ReleaseDisplay is the
// only place that gives one up.
struct DisplayState {
    IDirectDraw* DirectDrawObject;
    IDirectDrawSurface* PrimarySurface;
    IDirectDrawSurface* BackBuffer;
    IDirectDrawSurface* Image1Surface;
    IDirectDrawSurface* Image2Surface;
    DWORD ChannelMask;
};

extern DisplayState Display;

// Takes the screen at 640x480x16 on MainWindow and makes the flip chain and both pictures'
// surfaces. 1 when every step succeeded; 0 at the first that failed, with what was made before
// it left in Display for ReleaseDisplay.
int InitDisplay();

// Gives up every reference, pictures first and the DirectDraw object last, clearing each; safe to
// call any number of times. ChannelMask keeps its value.
void ReleaseDisplay();

// Restores the flip chain and refills both pictures' surfaces; the back buffer's Restore result.
HRESULT RestoreSurfaces();
