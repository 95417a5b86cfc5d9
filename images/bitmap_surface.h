// Bitmap surfaces: a named picture, from the program's own resources or from a BMP file, in an
// off-screen surface of the display's layout, and the same picture drawn in again after the
// display has taken the surface's memory away.
#pragma once

#include <windows.h>
#include <ddraw.h>

// A new system-memory surface holding the picture loaded at width x height (0 keeps the
// picture's own size in that direction), with one reference for the caller; NULL when there is
// no such picture or no surface could be made.
IDirectDrawSurface* CreateBitmapSurface(IDirectDraw* directDraw, LPCSTR name, int width, int height);

// Restores the surface and stretches the picture, at its own size, over the whole of it.
// E_FAIL when the picture is not found (the surface is then left lost), else the copy's result.
HRESULT ReloadBitmapSurface(IDirectDrawSurface* surface, LPCSTR name);

// Restores the surface and stretches the picture's rectangle at (x, y) of width x height
// (0: the picture's own width or height) over the whole surface. E_FAIL when the picture or the
// surface is missing or no memory context can be made, else the first failure of the surface's
// GetSurfaceDesc and GetDC, or DD_OK.
HRESULT CopyBitmapToSurface(IDirectDrawSurface* surface, HBITMAP bitmap, int x, int y, int width, int height);
