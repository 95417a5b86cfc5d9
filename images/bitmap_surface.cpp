#include "images/bitmap_surface.h"

namespace {

// A resource of the program's own module is preferred over a file of the same name. Both come
// back as DIB sections, which keep the picture's own colours until the copy converts them to the
// surface's layout.
HBITMAP LoadPicture(LPCSTR name, int width, int height)
{
    HANDLE picture =
        LoadImageA(GetModuleHandleA(NULL), name, IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION);
    if (picture == NULL)
        picture = LoadImageA(NULL, name, IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    return static_cast<HBITMAP>(picture);
}

// Zeroed first, so a failed query leaves a 0 x 0 size instead of stack garbage.
BITMAP PictureRecord(HBITMAP bitmap)
{
    BITMAP record = {};
    GetObjectA(bitmap, static_cast<int>(sizeof(BITMAP)), &record);
    return record;
}

} // namespace

IDirectDrawSurface* CreateBitmapSurface(IDirectDraw* directDraw, LPCSTR name, int width, int height)
{
    HBITMAP bitmap = LoadPicture(name, width, height);
    if (bitmap == NULL)
        return NULL;
    const BITMAP record = PictureRecord(bitmap);

    // No pixel format: the surface takes the display mode's, which the blend relies on.
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    description.dwHeight = static_cast<DWORD>(record.bmHeight);
    description.dwWidth = static_cast<DWORD>(record.bmWidth);
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* surface = NULL;
    if (directDraw->CreateSurface(&description, &surface, NULL) != DD_OK) {
        DeleteObject(bitmap);
        return NULL;
    }

    // A surface without its picture is still handed back: the next reload after a loss fills it.
    CopyBitmapToSurface(surface, bitmap, 0, 0, 0, 0);
    DeleteObject(bitmap);
    return surface;
}

HRESULT ReloadBitmapSurface(IDirectDrawSurface* surface, LPCSTR name)
{
    // At its own size: the copy stretches it over the surface, which keeps the size it was made
    // with.
    HBITMAP bitmap = LoadPicture(name, 0, 0);
    if (bitmap == NULL) {
        OutputDebugStringA("handle is null\n");
        return E_FAIL;
    }
    const HRESULT result = CopyBitmapToSurface(surface, bitmap, 0, 0, 0, 0);
    if (result != DD_OK)
        OutputDebugStringA("ddcopybitmap failed\n");
    DeleteObject(bitmap);
    return result;
}

HRESULT CopyBitmapToSurface(IDirectDrawSurface* surface, HBITMAP bitmap, int x, int y, int width, int height)
{
    if (bitmap == NULL || surface == NULL)
        return E_FAIL;

    // The image surfaces get their memory back here after a loss; the display restores only the
    // flip chain.
    surface->Restore();

    // Without a memory context nothing can reach the surface, so the copy is reported failed
    // instead of passing on a GetDC success for a picture that was never drawn.
    HDC memoryContext = CreateCompatibleDC(NULL);
    if (memoryContext == NULL) {
        OutputDebugStringA("createcompatible dc failed\n");
        return E_FAIL;
    }
    SelectObject(memoryContext, bitmap);

    const BITMAP record = PictureRecord(bitmap);
    if (width == 0)
        width = record.bmWidth;
    if (height == 0)
        height = record.bmHeight;

    // Without the surface's size the stretch would cover nothing, and a success from GetDC would
    // then report a copy that did not happen.
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    description.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    HRESULT result = surface->GetSurfaceDesc(&description);

    HDC surfaceContext = NULL;
    if (result == DD_OK)
        result = surface->GetDC(&surfaceContext);
    if (result == DD_OK) {
        StretchBlt(surfaceContext, 0, 0, static_cast<int>(description.dwWidth),
                   static_cast<int>(description.dwHeight), memoryContext, x, y, width, height, SRCCOPY);
        surface->ReleaseDC(surfaceContext);
    }
    // The picture is still selected: the context goes first, so the caller can then delete the
    // picture once nothing holds it.
    DeleteDC(memoryContext);
    return result;
}
