// What IDirectDraw and IDirectDrawSurface are behind <ddraw.h>: a DirectDraw object holding the
// display (exclusive mode, the display mode, the picture last shown) and the surfaces it made,
// each a block of 16-bit pixels in the layout of the mode it was made in. Internal to
// platform/ddraw; the window manager tells it what happens to the display only through the
// listener DirectDraw names to it.
#pragma once

#include "platform/screen/pixel_view.h"
#include "platform/screen/screen.h"

#include <ddraw.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class DirectDrawSurface;

// Shared, so that the pixels of the picture a screen was last given outlive their surface
// until the screen lets go of them.
using SurfaceMemory = std::shared_ptr<std::uint16_t[]>;

struct DisplayMode {
    int width = 0;
    int height = 0;
    ScreenFormat format;
};

// A surface's memory: its size in pixels, the bytes from one row to the next, its layout.
struct SurfaceGeometry {
    int width = 0;
    int height = 0;
    std::ptrdiff_t pitch = 0;
    ScreenFormat format;
};

DDPIXELFORMAT PixelFormatOf(const ScreenFormat& format);
// The mode the display runs in: the one the exclusive DirectDraw object set, else the desktop's.
DisplayMode CurrentDisplayMode();

// IUnknown::QueryInterface for an object with one interface of its own besides IUnknown.
HRESULT QueryOwnInterface(IUnknown* object, REFIID own, REFIID riid, void** ppvObject);

class DirectDraw final : public IDirectDraw {
public:
    DirectDraw();
    ~DirectDraw();
    DirectDraw(const DirectDraw&) = delete;
    DirectDraw& operator=(const DirectDraw&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc,
                                            LPDIRECTDRAWSURFACE* lplpDDSurface, IUnknown* pUnkOuter) override;
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp) override;

    bool Exclusive() const;
    // Hands the primary's pixels to the screen and keeps them alive for as long as the screen
    // may read them. The flip is pending until the screen has taken them.
    void Show(const SurfaceMemory& memory, const ScreenPicture& picture);
    bool FlipPending();
    // Returns once no flip is pending: at the display's next refresh at the latest.
    void WaitForFlip();
    // Takes the memory of the flip chain, or of every surface, away.
    void LoseSurfaces(bool flipChainOnly);
    void Forget(DirectDrawSurface* surface);

private:
    HRESULT CreateFlipChain(const DDSURFACEDESC& desc, DirectDrawSurface*& primary);
    HRESULT CreateOffScreen(const DDSURFACEDESC& desc, DirectDrawSurface*& surface);
    void LeaveExclusiveMode();

    friend DisplayMode CurrentDisplayMode();

    ULONG references_ = 1;
    bool levelSet_ = false;
    bool modeSet_ = false;
    DisplayMode mode_;
    int nextSurfaceId_ = 1;
    DirectDrawSurface* primary_ = nullptr;
    std::vector<DirectDrawSurface*> surfaces_;
    SurfaceMemory shown_;
    bool flipPending_ = false;
};

class DirectDrawSurface final : public IDirectDrawSurface {
public:
    DirectDrawSurface(DirectDraw* owner, SurfaceRole role, int id, const SurfaceGeometry& geometry,
                      SurfaceMemory memory);
    ~DirectDrawSurface();
    DirectDrawSurface(const DirectDrawSurface&) = delete;
    DirectDrawSurface& operator=(const DirectDrawSurface&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE lpDDSrcSurface, LPRECT lpSrcRect,
                                  DWORD dwFlags, LPDDBLTFX lpDDBltFx) override;
    HRESULT STDMETHODCALLTYPE BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE lpDDSrcSurface,
                                      LPRECT lpSrcRect, DWORD dwTrans) override;
    HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE lpDDSurfaceTargetOverride, DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS lpDDSCaps,
                                                 LPDIRECTDRAWSURFACE* lplpDDAttachedSurface) override;
    HRESULT STDMETHODCALLTYPE GetDC(HDC* lphDC) override;
    HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT lpDDPixelFormat) override;
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC lpDDSurfaceDesc) override;
    HRESULT STDMETHODCALLTYPE Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD dwFlags,
                                   HANDLE hEvent) override;
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hDC) override;
    HRESULT STDMETHODCALLTYPE Restore() override;
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID lpSurfaceData) override;

    SurfaceRole Role() const { return role_; }
    // The primary keeps a reference to the back buffer it was made with.
    void AttachBackBuffer(DirectDrawSurface* backBuffer);
    // The memory is gone until Restore; a lock ends with it.
    void Lose();
    // The DirectDraw object is gone: the surface stays lost for good.
    void Orphan();

private:
    HRESULT Announce(Operation operation) const;
    // DD_OK once no flip of this surface's chain is pending, waiting for it if told to;
    // DDERR_WASSTILLDRAWING while one is and the caller would not wait.
    HRESULT FinishPendingFlip(bool wait) const;
    ULONG Drop();
    bool Busy() const { return locked_ || dc_ != nullptr; }
    DWORD Caps() const;
    void Describe(DDSURFACEDESC& desc) const;
    // The surface's memory as it is now; empty while the surface is lost.
    PixelView<std::uint16_t> Pixels() const;
    std::uint16_t* Row(std::ptrdiff_t y) const;
    // DD_OK when the area (the whole surface for null) may be written now, with the area
    // clipped into `area`: inside the surface, the memory there, no pending flip (waited for
    // if told to), neither locked nor lending a device context.
    HRESULT MayWrite(const RECT* requested, bool wait, RECT& area) const;
    void Renew();
    void FreeDC();

    ULONG references_ = 1;
    DirectDraw* owner_;
    SurfaceRole role_;
    int id_;
    SurfaceGeometry geometry_; // the layout is that of the mode the surface was made in
    SurfaceMemory memory_;
    // The other member of a flip chain, or null; each clears the other's pointer when it goes.
    DirectDrawSurface* partner_ = nullptr;
    bool lost_ = false;
    bool locked_ = false;
    HDC dc_ = nullptr;
};

} // namespace platform
