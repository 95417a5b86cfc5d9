// The DirectDraw surfaces: 16-bit pixels with the blitter's colour fill and copy, locks, device
// contexts, the flip of a primary with its back buffer, loss and restore. Every operation asks
// the screen first; arguments are checked next, then loss, then whether the surface is held.
// A surface that is locked or has lent its device context is held: it cannot be locked,
// blitted, flipped or lend a context again until it is let go. After a flip, until the display
// takes the new picture at its refresh, the flip is pending: the surfaces of the chain refuse
// to be drawn on, or wait for the refresh when the call's wait flag asks them to.
#include "platform/ddraw/ddraw_objects.h"

#include "platform/ddraw/display_events.h"
#include "platform/gdi/gdi_targets.h"
#include "platform/user/window_manager.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

namespace {

std::size_t liveSurfaces = 0;

// The rectangle a call names, the whole surface for none; false when it does not lie inside.
bool AreaOf(const RECT* rect, const SurfaceGeometry& geometry, RECT& area)
{
    if (rect == nullptr) {
        area = {0, 0, geometry.width, geometry.height};
        return true;
    }
    area = *rect;
    return area.left >= 0 && area.top >= 0 && area.left < area.right && area.top < area.bottom &&
           area.right <= geometry.width && area.bottom <= geometry.height;
}

} // namespace

DDPIXELFORMAT PixelFormatOf(const ScreenFormat& format)
{
    DDPIXELFORMAT pixelFormat{};
    pixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    pixelFormat.dwFlags = DDPF_RGB;
    pixelFormat.dwRGBBitCount = 16;
    pixelFormat.dwRBitMask = format.redMask;
    pixelFormat.dwGBitMask = format.greenMask;
    pixelFormat.dwBBitMask = format.blueMask;
    return pixelFormat;
}

DirectDrawSurface::DirectDrawSurface(DirectDraw* owner, SurfaceRole role, int id,
                                     const SurfaceGeometry& geometry, SurfaceMemory memory)
    : owner_(owner), role_(role), id_(id), geometry_(geometry), memory_(std::move(memory))
{
    ++liveSurfaces;
}

DirectDrawSurface::~DirectDrawSurface()
{
    FreeDC();
    if (partner_ != nullptr) {
        partner_->partner_ = nullptr;
        // The primary's reference is the one that keeps its back buffer alive.
        if (role_ == SurfaceRole::Primary) {
            partner_->Drop();
        }
    }
    if (owner_ != nullptr) {
        owner_->Forget(this);
    }
    --liveSurfaces;
}

HRESULT DirectDrawSurface::Announce(Operation operation) const
{
    return AnnounceOperation(operation, role_, id_);
}

HRESULT DirectDrawSurface::FinishPendingFlip(bool wait) const
{
    // Plain surfaces are never scanned out, so they never wait; nor does a surface whose
    // DirectDraw object is gone, as it is lost.
    if (role_ == SurfaceRole::OffScreen || owner_ == nullptr || !owner_->FlipPending()) {
        return DD_OK;
    }
    if (!wait) {
        return DDERR_WASSTILLDRAWING;
    }
    owner_->WaitForFlip();
    return DD_OK;
}

ULONG DirectDrawSurface::Drop()
{
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT DirectDrawSurface::QueryInterface(REFIID riid, void** ppvObject)
{
    return QueryOwnInterface(this, IID_IDirectDrawSurface, riid, ppvObject);
}

ULONG DirectDrawSurface::AddRef()
{
    return ++references_;
}

ULONG DirectDrawSurface::Release()
{
    // A release cannot fail: the screen hears of it, but has no say.
    Announce(Operation::Release);
    return Drop();
}

void DirectDrawSurface::AttachBackBuffer(DirectDrawSurface* backBuffer)
{
    partner_ = backBuffer;
    backBuffer->partner_ = this;
}

void DirectDrawSurface::Lose()
{
    // The pixels stay allocated, so a pointer from an earlier lock never dangles; a lent
    // device context stays lent until ReleaseDC, which frees it even then.
    lost_ = true;
    locked_ = false;
}

void DirectDrawSurface::Orphan()
{
    Lose();
    owner_ = nullptr;
}

DWORD DirectDrawSurface::Caps() const
{
    switch (role_) {
    case SurfaceRole::Primary:
        return DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
               DDSCAPS_VIDEOMEMORY;
    case SurfaceRole::BackBuffer:
        return DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
    default: return DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    }
}

void DirectDrawSurface::Describe(DDSURFACEDESC& desc) const
{
    desc = DDSURFACEDESC{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwHeight = static_cast<DWORD>(geometry_.height);
    desc.dwWidth = static_cast<DWORD>(geometry_.width);
    desc.lPitch = static_cast<LONG>(geometry_.pitch);
    desc.ddpfPixelFormat = PixelFormatOf(geometry_.format);
    desc.ddsCaps.dwCaps = Caps();
    if (role_ == SurfaceRole::Primary) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
    }
}

PixelView<std::uint16_t> DirectDrawSurface::Pixels() const
{
    return {memory_.get(), geometry_.pitch, geometry_.width, geometry_.height, geometry_.format};
}

std::uint16_t* DirectDrawSurface::Row(std::ptrdiff_t y) const
{
    return memory_.get() + y * (geometry_.pitch / 2);
}

HRESULT DirectDrawSurface::MayWrite(const RECT* requested, bool wait, RECT& area) const
{
    if (!AreaOf(requested, geometry_, area)) {
        return DDERR_INVALIDRECT;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (HRESULT result = FinishPendingFlip(wait); result != DD_OK) {
        return result;
    }
    if (Busy()) {
        return DDERR_SURFACEBUSY;
    }
    return DD_OK;
}

void DirectDrawSurface::Renew()
{
    std::memset(memory_.get(), 0,
                static_cast<std::size_t>(geometry_.pitch) * static_cast<std::size_t>(geometry_.height));
    lost_ = false;
}

void DirectDrawSurface::FreeDC()
{
    if (dc_ != nullptr) {
        DeleteSurfaceDC(dc_);
        dc_ = nullptr;
    }
}

HRESULT DirectDrawSurface::Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE, LPRECT, DWORD dwFlags,
                               LPDDBLTFX lpDDBltFx)
{
    if (HRESULT result = Announce(Operation::Blt); result != S_OK) {
        return result;
    }
    // A colour fill is the one blit made here; copies go through BltFast.
    if ((dwFlags & DDBLT_COLORFILL) == 0 || (dwFlags & ~(DDBLT_COLORFILL | DDBLT_WAIT)) != 0) {
        return DDERR_UNSUPPORTED;
    }
    if (lpDDBltFx == nullptr || lpDDBltFx->dwSize != sizeof(DDBLTFX)) {
        return DDERR_INVALIDPARAMS;
    }
    RECT area;
    if (HRESULT result = MayWrite(lpDestRect, (dwFlags & DDBLT_WAIT) != 0, area); result != DD_OK) {
        return result;
    }
    // The fill colour is a pixel value in the surface's own layout.
    const auto colour = static_cast<std::uint16_t>(lpDDBltFx->dwFillColor);
    std::uint16_t* first = Row(area.top) + area.left;
    const auto rowBytes = static_cast<std::size_t>(area.right - area.left) * 2;
    // Whole unpadded rows in a colour of two equal bytes, black among them, are one memset.
    if ((colour >> 8) == (colour & 0xFF) && static_cast<std::ptrdiff_t>(rowBytes) == geometry_.pitch) {
        std::memset(first, colour & 0xFF, rowBytes * static_cast<std::size_t>(area.bottom - area.top));
        return DD_OK;
    }
    // Filled per pixel, each row would cost several memsets: only the first is, the rest copy it.
    std::fill_n(first, rowBytes / 2, colour);
    for (LONG y = area.top + 1; y < area.bottom; ++y) {
        std::memcpy(Row(y) + area.left, first, rowBytes);
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE lpDDSrcSurface, LPRECT lpSrcRect,
                                   DWORD dwTrans)
{
    if (HRESULT result = Announce(Operation::BltFast); result != S_OK) {
        return result;
    }
    constexpr DWORD colourKeys = DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY;
    if (lpDDSrcSurface == nullptr || (dwTrans & ~(colourKeys | DDBLTFAST_WAIT)) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    // No surface here carries a colour key to copy by.
    if ((dwTrans & colourKeys) != 0) {
        return DDERR_UNSUPPORTED;
    }
    const auto& source = *static_cast<DirectDrawSurface*>(lpDDSrcSurface);
    const RECT from =
        lpSrcRect != nullptr ? *lpSrcRect : RECT{0, 0, source.geometry_.width, source.geometry_.height};
    if (from.left > from.right || from.top > from.bottom) {
        return DDERR_INVALIDRECT;
    }
    if (lost_ || source.lost_) {
        return DDERR_SURFACELOST;
    }
    // Only the surface written to waits: reading the one the display scans out changes nothing.
    if (HRESULT result = FinishPendingFlip((dwTrans & DDBLTFAST_WAIT) != 0); result != DD_OK) {
        return result;
    }
    if (Busy() || source.Busy()) {
        return DDERR_SURFACEBUSY;
    }
    // The rectangle is clipped to the source, and its image at (x, y) to this surface.
    const std::ptrdiff_t left = std::max<std::ptrdiff_t>(from.left, 0);
    const std::ptrdiff_t top = std::max<std::ptrdiff_t>(from.top, 0);
    // A place beyond the surface takes nothing, and a place within it fits a signed size even
    // where that is 32 bits wide.
    if (dwX >= static_cast<DWORD>(geometry_.width) || dwY >= static_cast<DWORD>(geometry_.height)) {
        return DD_OK;
    }
    const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(dwX) + (left - from.left);
    const std::ptrdiff_t y = static_cast<std::ptrdiff_t>(dwY) + (top - from.top);
    const std::ptrdiff_t width =
        std::min(std::min<std::ptrdiff_t>(from.right, source.geometry_.width) - left, geometry_.width - x);
    const std::ptrdiff_t height =
        std::min(std::min<std::ptrdiff_t>(from.bottom, source.geometry_.height) - top, geometry_.height - y);
    if (width <= 0 || height <= 0) {
        return DD_OK;
    }
    // Whole unpadded rows are one block: one memmove of it beats a memmove per row.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 2;
    if (static_cast<std::ptrdiff_t>(rowBytes) == geometry_.pitch &&
        geometry_.pitch == source.geometry_.pitch) {
        std::memmove(Row(y) + x, source.Row(top) + left, rowBytes * static_cast<std::size_t>(height));
        return DD_OK;
    }
    // Within one surface the rows go in the order that reads each before it is overwritten.
    const bool bottomUp = &source == this && y > top;
    for (std::ptrdiff_t i = 0; i < height; ++i) {
        const std::ptrdiff_t row = bottomUp ? height - 1 - i : i;
        std::memmove(Row(y + row) + x, source.Row(top + row) + left, rowBytes);
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::Flip(LPDIRECTDRAWSURFACE lpDDSurfaceTargetOverride, DWORD dwFlags)
{
    if (HRESULT result = Announce(Operation::Flip); result != S_OK) {
        return result;
    }
    if ((dwFlags & ~DDFLIP_WAIT) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (role_ != SurfaceRole::Primary || partner_ == nullptr) {
        return DDERR_NOTFLIPPABLE;
    }
    if (lpDDSurfaceTargetOverride != nullptr && lpDDSurfaceTargetOverride != partner_) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_ || partner_->lost_) {
        return DDERR_SURFACELOST;
    }
    if (Busy() || partner_->Busy()) {
        return DDERR_SURFACEBUSY;
    }
    if (HRESULT result = FinishPendingFlip((dwFlags & DDFLIP_WAIT) != 0); result != DD_OK) {
        return result;
    }
    std::swap(memory_, partner_->memory_);
    owner_->Show(memory_, Pixels());
    return DD_OK;
}

HRESULT DirectDrawSurface::GetAttachedSurface(LPDDSCAPS lpDDSCaps, LPDIRECTDRAWSURFACE* lplpDDAttachedSurface)
{
    if (lplpDDAttachedSurface != nullptr) {
        *lplpDDAttachedSurface = nullptr;
    }
    if (HRESULT result = Announce(Operation::GetAttachedSurface); result != S_OK) {
        return result;
    }
    if (lpDDSCaps == nullptr || lplpDDAttachedSurface == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    // A flip chain is a ring: the front buffer's attached surface is the back buffer and back.
    if (partner_ == nullptr || (partner_->Caps() & lpDDSCaps->dwCaps) != lpDDSCaps->dwCaps) {
        return DDERR_NOTFOUND;
    }
    partner_->AddRef();
    *lplpDDAttachedSurface = partner_;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetDC(HDC* lphDC)
{
    if (HRESULT result = Announce(Operation::GetDC); result != S_OK) {
        return result;
    }
    if (lphDC == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (dc_ != nullptr) {
        return DDERR_DCALREADYCREATED;
    }
    // Lending a context locks the surface, with no flag to ask for a wait.
    if (HRESULT result = FinishPendingFlip(false); result != DD_OK) {
        return result;
    }
    if (locked_) {
        return DDERR_SURFACEBUSY;
    }
    dc_ = CreateSurfaceDC(Pixels());
    if (dc_ == nullptr) {
        return DDERR_CANTCREATEDC;
    }
    *lphDC = dc_;
    return DD_OK;
}

HRESULT DirectDrawSurface::ReleaseDC(HDC hDC)
{
    if (HRESULT result = Announce(Operation::ReleaseDC); result != S_OK) {
        return result;
    }
    if (lost_) {
        // The context goes all the same: nobody calls ReleaseDC twice for one context.
        if (hDC != nullptr && hDC == dc_) {
            FreeDC();
        }
        return DDERR_SURFACELOST;
    }
    if (dc_ == nullptr || hDC != dc_) {
        return DDERR_INVALIDPARAMS;
    }
    FreeDC();
    return DD_OK;
}

HRESULT DirectDrawSurface::GetPixelFormat(LPDDPIXELFORMAT lpDDPixelFormat)
{
    if (HRESULT result = Announce(Operation::GetPixelFormat); result != S_OK) {
        return result;
    }
    if (lpDDPixelFormat == nullptr || lpDDPixelFormat->dwSize != sizeof(DDPIXELFORMAT)) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    *lpDDPixelFormat = PixelFormatOf(geometry_.format);
    return DD_OK;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(LPDDSURFACEDESC lpDDSurfaceDesc)
{
    if (HRESULT result = Announce(Operation::GetSurfaceDesc); result != S_OK) {
        return result;
    }
    if (lpDDSurfaceDesc == nullptr || lpDDSurfaceDesc->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    Describe(*lpDDSurfaceDesc);
    return DD_OK;
}

// Blits finish within their call, so a pending flip is the one thing a lock may wait for.
HRESULT DirectDrawSurface::Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD dwFlags, HANDLE)
{
    if (HRESULT result = Announce(Operation::Lock); result != S_OK) {
        return result;
    }
    if (lpDDSurfaceDesc == nullptr || lpDDSurfaceDesc->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    RECT area;
    if (HRESULT result = MayWrite(lpDestRect, (dwFlags & DDLOCK_WAIT) != 0, area); result != DD_OK) {
        return result;
    }
    Describe(*lpDDSurfaceDesc);
    lpDDSurfaceDesc->dwFlags |= DDSD_LPSURFACE;
    lpDDSurfaceDesc->lpSurface = Row(area.top) + area.left;
    locked_ = true;
    return DD_OK;
}

// With one lock at a time, the pointer the first version passes names nothing new.
HRESULT DirectDrawSurface::Unlock(LPVOID)
{
    if (HRESULT result = Announce(Operation::Unlock); result != S_OK) {
        return result;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (!locked_) {
        return DDERR_NOTLOCKED;
    }
    locked_ = false;
    return DD_OK;
}

HRESULT DirectDrawSurface::Restore()
{
    if (HRESULT result = Announce(Operation::Restore); result != S_OK) {
        return result;
    }
    // The mode the surface was made in went with its DirectDraw object.
    if (owner_ == nullptr) {
        return DDERR_WRONGMODE;
    }
    if (!lost_) {
        return DD_OK;
    }
    // While another program is active the display is its, in its own mode.
    if (owner_->Exclusive() && !ProgramIsActive()) {
        return DDERR_WRONGMODE;
    }
    // A back buffer comes back with its primary.
    if (role_ == SurfaceRole::BackBuffer && partner_ != nullptr) {
        return DDERR_IMPLICITLYCREATED;
    }
    const bool displayMemory = role_ != SurfaceRole::OffScreen;
    if (displayMemory && !owner_->Exclusive()) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    const DisplayMode mode = CurrentDisplayMode();
    if (mode.format != geometry_.format ||
        (displayMemory && (mode.width != geometry_.width || mode.height != geometry_.height))) {
        return DDERR_WRONGMODE;
    }
    // The memory comes back cleared; what it held is not brought back.
    Renew();
    if (partner_ != nullptr) {
        partner_->Renew();
    }
    return DD_OK;
}

std::size_t LiveSurfaces()
{
    return liveSurfaces;
}

} // namespace platform
