#include "display/display_state.h"

#include "images/bitmap_surface.h"
#include "render/blend/blend.h"
#include "display/main_window_handle.h"

DisplayState Display = {};

namespace {

// The mode is the pictures' size: the frame blends them into the back buffer one to one.
constexpr int ScreenBitsPerPixel = 16;

template <typename Object>
void ReleaseMember(Object*& member)
{
    if (member != NULL) {
        member->Release();
        member = NULL;
    }
}

} // namespace

int InitDisplay()
{
    // A failing step returns at once and releases nothing: what it made before stays in Display
    // for ReleaseDisplay, and a failed creation hands back no object.
    if (DirectDrawCreate(NULL, &Display.DirectDrawObject, NULL) != DD_OK)
        return 0;
    if (Display.DirectDrawObject->SetCooperativeLevel(MainWindow, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT |
                                                                      DDSCL_EXCLUSIVE) != DD_OK)
        return 0;
    if (Display.DirectDrawObject->SetDisplayMode(BlendWidth, BlendHeight, ScreenBitsPerPixel) != DD_OK)
        return 0;

    DDSURFACEDESC chain = {};
    chain.dwSize = sizeof(DDSURFACEDESC);
    chain.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    chain.dwBackBufferCount = 1;
    chain.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    if (Display.DirectDrawObject->CreateSurface(&chain, &Display.PrimarySurface, NULL) != DD_OK)
        return 0;

    DDSCAPS backBufferCaps = {};
    backBufferCaps.dwCaps = DDSCAPS_BACKBUFFER;
    if (Display.PrimarySurface->GetAttachedSurface(&backBufferCaps, &Display.BackBuffer) != DD_OK)
        return 0;

    DDPIXELFORMAT format = {};
    format.dwSize = sizeof(DDPIXELFORMAT);
    if (Display.PrimarySurface->GetPixelFormat(&format) != DD_OK)
        return 0;
    const DWORD channelMask = SelectChannelMask(format.dwGBitMask);
    if (channelMask == 0)
        return 0;
    Display.ChannelMask = channelMask;

    // The pictures come last: their surfaces take the display mode's layout, set above.
    Display.Image1Surface =
        CreateBitmapSurface(Display.DirectDrawObject, "bmp1.bmp", BlendWidth, BlendHeight);
    if (Display.Image1Surface == NULL)
        return 0;
    Display.Image2Surface =
        CreateBitmapSurface(Display.DirectDrawObject, "bmp2.bmp", BlendWidth, BlendHeight);
    return Display.Image2Surface != NULL ? 1 : 0;
}

void ReleaseDisplay()
{
    // Giving up the DirectDraw object's last reference also ends exclusive mode and gives the
    // desktop's display mode back, so nothing else is asked for.
    ReleaseMember(Display.Image1Surface);
    ReleaseMember(Display.Image2Surface);
    ReleaseMember(Display.BackBuffer);
    ReleaseMember(Display.PrimarySurface);
    ReleaseMember(Display.DirectDrawObject);
}

HRESULT RestoreSurfaces()
{
    // Every step runs whatever the ones before returned; only the back buffer's result is told,
    // and a failed reload has already written its own debugger text.
    Display.PrimarySurface->Restore();
    const HRESULT result = Display.BackBuffer->Restore();
    // Each reload restores its own surface before it draws the picture in.
    ReloadBitmapSurface(Display.Image1Surface, "bmp1.bmp");
    ReloadBitmapSurface(Display.Image2Surface, "bmp2.bmp");
    return result;
}
