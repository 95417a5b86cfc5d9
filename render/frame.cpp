#include "render/frame.h"

#include "display/display_state.h"
#include "render/frame_rate.h"

#include <windows.h>
#include <ddraw.h>

FadeState Fade;

namespace {

// A call that keeps reporting loss is repeated at most this often per frame: while the program
// is inactive, or a picture's file cannot be read, no restore succeeds, and the message loop
// must go on answering. The frame then ends as after any other failure of that call.
constexpr int RestoresPerCall = 3;

template <typename Call>
HRESULT RepeatAfterLoss(Call call)
{
    HRESULT result = call();
    for (int restores = 0; result == DDERR_SURFACELOST && restores < RestoresPerCall; ++restores) {
        RestoreSurfaces();
        result = call();
    }
    return result;
}

HRESULT LockWhole(IDirectDrawSurface* surface, DDSURFACEDESC& description)
{
    description = {};
    description.dwSize = sizeof(description);
    return surface->Lock(NULL, &description, DDLOCK_WAIT, NULL);
}

// Locks the back buffer, then picture 2. On failure nothing stays locked.
HRESULT LockForBlend(DDSURFACEDESC& backBuffer, DDSURFACEDESC& picture2)
{
    HRESULT result = LockWhole(Display.BackBuffer, backBuffer);
    if (result != DD_OK)
        return result;
    result = LockWhole(Display.Image2Surface, picture2);
    // A restore may move the back buffer's memory, so it is let go now and locked afresh after.
    if (result != DD_OK)
        Display.BackBuffer->Unlock(backBuffer.lpSurface);
    return result;
}

} // namespace

void RenderFrame()
{
    DDBLTFX fill = {};
    fill.dwSize = sizeof(fill);
    fill.dwFillColor = 0;
    Display.BackBuffer->Blt(NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fill);

    RECT picture;
    SetRect(&picture, 0, 0, BlendWidth, BlendHeight);
    Display.BackBuffer->BltFast(0, 0, Display.Image1Surface, &picture, DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY);

    // After a restore the clear and the copy are not repeated: that one frame blends into
    // whatever the restored back buffer holds, and the next frame is whole again.
    DDSURFACEDESC backBuffer;
    DDSURFACEDESC picture2;
    if (RepeatAfterLoss([&] { return LockForBlend(backBuffer, picture2); }) != DD_OK)
        return;

    // Rows are taken at each lock's pitch, so padded surfaces blend correctly.
    BlendImages(backBuffer.lpSurface, backBuffer.lPitch, picture2.lpSurface, picture2.lPitch, Fade.FadeWeight,
                Display.ChannelMask);
    AdvanceFade(Fade);
    Display.BackBuffer->Unlock(backBuffer.lpSurface);
    Display.Image2Surface->Unlock(picture2.lpSurface);

    CountFrame();
    DrawFrameRate(Display.BackBuffer);

    // A busy display leaves the frame unshown and is not waited for; the weight has moved on.
    RepeatAfterLoss([] { return Display.PrimarySurface->Flip(NULL, 0); });
}
