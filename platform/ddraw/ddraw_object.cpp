// DirectDrawCreate and the DirectDraw object: exclusive mode, the display mode and the making
// of surfaces, over the installed screen; and the display events the window manager reports
// to the listener named here.
// Only 16-bit modes exist, a primary surface is made only as a flip chain with one back
// buffer, and plain surfaces live in system memory. A screen stays installed while any
// DirectDraw object lives.
#include "platform/ddraw/ddraw_objects.h"

#include "platform/ddraw/display_events.h"
#include "platform/user/window_manager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

extern "C" const IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IDirectDraw = {
    0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
extern "C" const IID IID_IDirectDrawSurface = {
    0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace platform {

namespace {

std::vector<DirectDraw*> liveObjects;
DirectDraw* exclusiveOwner = nullptr;

// Far beyond any display, and small enough that a surface's size cannot overflow.
constexpr DWORD LargestSide = 16384;

// Pixels start on a 64-byte cache line, so that each of the blend's widest vectors reads and
// writes one line rather than parts of two.
constexpr std::size_t LineBytes = 64;

std::ptrdiff_t PitchFor(int width, SurfaceRole role)
{
    const std::ptrdiff_t packed = static_cast<std::ptrdiff_t>(width) * 2;
    const std::ptrdiff_t asked = CurrentScreen()->RowPitch(width, role);
    // A screen that pads its rows decides the pitch, as display memory does; rows still start
    // on a pixel, so that they can be read as 16-bit words.
    if (asked > packed) {
        return asked + (asked & 1);
    }
    // Otherwise every row starts on a line, as the first one does.
    constexpr auto line = static_cast<std::ptrdiff_t>(LineBytes);
    return (packed + line - 1) / line * line;
}

// Zeroed pixels for the geometry, or none when memory runs out. Taken from calloc, which gives
// memory fresh from the system as it is, already zero, where clearing it would touch every page
// of a surface that may go unused: a start that fails after the flip chain is made. The first
// pixel is moved up to the next line.
SurfaceMemory AllocateMemory(const SurfaceGeometry& geometry)
{
    const std::size_t bytes =
        static_cast<std::size_t>(geometry.pitch) * static_cast<std::size_t>(geometry.height);
    void* block = std::calloc(bytes + LineBytes - 1, 1);
    if (block == nullptr) {
        return nullptr;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    auto* pixels = reinterpret_cast<std::uint16_t*>((address + LineBytes - 1) / LineBytes * LineBytes);
    try {
        return SurfaceMemory(pixels, [block](std::uint16_t*) { std::free(block); });
    } catch (const std::bad_alloc&) {
        // The pointer's owner could not be made, and has already released the pixels.
        return nullptr;
    }
}

bool DescribesLayout(const DDPIXELFORMAT& given, const ScreenFormat& format)
{
    const DDPIXELFORMAT wanted = PixelFormatOf(format);
    return given.dwSize == sizeof(DDPIXELFORMAT) && (given.dwFlags & DDPF_RGB) != 0 &&
           given.dwRGBBitCount == wanted.dwRGBBitCount && given.dwRBitMask == wanted.dwRBitMask &&
           given.dwGBitMask == wanted.dwGBitMask && given.dwBBitMask == wanted.dwBBitMask;
}

} // namespace

HRESULT QueryOwnInterface(IUnknown* object, REFIID own, REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr) {
        return E_INVALIDARG;
    }
    if (std::memcmp(&riid, &IID_IUnknown, sizeof(IID)) != 0 && std::memcmp(&riid, &own, sizeof(IID)) != 0) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    object->AddRef();
    *ppvObject = object;
    return S_OK;
}

DisplayMode CurrentDisplayMode()
{
    if (exclusiveOwner != nullptr && exclusiveOwner->modeSet_) {
        return exclusiveOwner->mode_;
    }
    // The desktop: the whole screen, in the default layout.
    const Screen* screen = CurrentScreen();
    return {screen->Width(), screen->Height(), ScreenFormat{}};
}

DirectDraw::DirectDraw()
{
    liveObjects.push_back(this);
}

DirectDraw::~DirectDraw()
{
    if (exclusiveOwner == this) {
        LeaveExclusiveMode();
    }
    for (DirectDrawSurface* surface : surfaces_) {
        surface->Orphan();
    }
    std::erase(liveObjects, this);
}

HRESULT DirectDraw::QueryInterface(REFIID riid, void** ppvObject)
{
    return QueryOwnInterface(this, IID_IDirectDraw, riid, ppvObject);
}

ULONG DirectDraw::AddRef()
{
    return ++references_;
}

ULONG DirectDraw::Release()
{
    // A release cannot fail: the screen hears of it, but has no say.
    AnnounceOperation(Operation::Release);
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hWnd, DWORD dwFlags)
{
    if (HRESULT result = AnnounceOperation(Operation::SetCooperativeLevel); result != S_OK) {
        return result;
    }
    constexpr DWORD known =
        DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES | DDSCL_NORMAL | DDSCL_EXCLUSIVE;
    const bool exclusive = (dwFlags & DDSCL_EXCLUSIVE) != 0;
    // Exclusive mode is full-screen and the other way round; normal mode is neither.
    if ((dwFlags & ~known) != 0 || exclusive != ((dwFlags & DDSCL_FULLSCREEN) != 0) ||
        exclusive == ((dwFlags & DDSCL_NORMAL) != 0)) {
        return DDERR_INVALIDPARAMS;
    }
    if ((exclusive || hWnd != nullptr) && !IsWindowHandle(hWnd)) {
        return DDERR_INVALIDPARAMS;
    }
    if (exclusive) {
        if (exclusiveOwner != nullptr && exclusiveOwner != this) {
            return DDERR_EXCLUSIVEMODEALREADYSET;
        }
        exclusiveOwner = this;
    } else if (exclusiveOwner == this) {
        LeaveExclusiveMode();
    }
    levelSet_ = true;
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp)
{
    if (HRESULT result = AnnounceOperation(Operation::SetDisplayMode); result != S_OK) {
        return result;
    }
    if (!levelSet_) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    if (exclusiveOwner != this) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    ScreenFormat format;
    if (dwBpp != 16 || dwWidth == 0 || dwHeight == 0 || dwWidth > LargestSide || dwHeight > LargestSide ||
        !CurrentScreen()->SetDisplayMode(static_cast<int>(dwWidth), static_cast<int>(dwHeight), 16, format)) {
        return DDERR_INVALIDMODE;
    }
    // A mode change takes the memory of every surface away, this object's and any other's.
    LoseDisplaySurfaces();
    modeSet_ = true;
    mode_ = {static_cast<int>(dwWidth), static_cast<int>(dwHeight), format};
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc, LPDIRECTDRAWSURFACE* lplpDDSurface,
                                  IUnknown* pUnkOuter)
{
    if (lplpDDSurface != nullptr) {
        *lplpDDSurface = nullptr;
    }
    const bool readable = lpDDSurfaceDesc != nullptr && lpDDSurfaceDesc->dwSize == sizeof(DDSURFACEDESC);
    const bool primary = readable && (lpDDSurfaceDesc->dwFlags & DDSD_CAPS) != 0 &&
                         (lpDDSurfaceDesc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0;
    // The screen hears which surface would be made, so a test can fail a given step.
    const SurfaceRole role = !readable ? SurfaceRole::None
                             : primary ? SurfaceRole::Primary
                                       : SurfaceRole::OffScreen;
    if (HRESULT result = AnnounceOperation(Operation::CreateSurface, role, readable ? nextSurfaceId_ : 0);
        result != S_OK) {
        return result;
    }
    constexpr DWORD known = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_BACKBUFFERCOUNT | DDSD_PIXELFORMAT;
    if (!readable || lplpDDSurface == nullptr || pUnkOuter != nullptr ||
        (lpDDSurfaceDesc->dwFlags & ~known) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (!levelSet_) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    DirectDrawSurface* made = nullptr;
    const HRESULT result =
        primary ? CreateFlipChain(*lpDDSurfaceDesc, made) : CreateOffScreen(*lpDDSurfaceDesc, made);
    if (result == DD_OK) {
        *lplpDDSurface = made;
    }
    return result;
}

HRESULT DirectDraw::CreateFlipChain(const DDSURFACEDESC& desc, DirectDrawSurface*& primary)
{
    const DWORD caps = desc.ddsCaps.dwCaps;
    constexpr DWORD chain = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    if ((caps & ~(chain | DDSCAPS_VIDEOMEMORY)) != 0) {
        return DDERR_INVALIDCAPS;
    }
    // Flipping takes a complex surface; a primary that does not flip is not made here at all.
    if ((caps & chain) != chain) {
        return (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) != 0 ? DDERR_INVALIDCAPS : DDERR_UNSUPPORTED;
    }
    // The primary takes the mode's size and layout, so it names neither.
    if ((desc.dwFlags & DDSD_BACKBUFFERCOUNT) == 0 || desc.dwBackBufferCount == 0 ||
        (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (desc.dwBackBufferCount > 1) {
        return DDERR_UNSUPPORTED;
    }
    if (exclusiveOwner != this) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    if (primary_ != nullptr) {
        return DDERR_PRIMARYSURFACEALREADYEXISTS;
    }
    const DisplayMode mode = CurrentDisplayMode();
    // A flip trades the two memories, so both have the primary's pitch.
    const SurfaceGeometry geometry{mode.width, mode.height, PitchFor(mode.width, SurfaceRole::Primary),
                                   mode.format};
    SurfaceMemory front = AllocateMemory(geometry);
    SurfaceMemory back = AllocateMemory(geometry);
    if (front == nullptr || back == nullptr) {
        return DDERR_OUTOFMEMORY;
    }
    primary = new DirectDrawSurface(this, SurfaceRole::Primary, nextSurfaceId_, geometry, std::move(front));
    auto* backBuffer =
        new DirectDrawSurface(this, SurfaceRole::BackBuffer, nextSurfaceId_ + 1, geometry, std::move(back));
    primary->AttachBackBuffer(backBuffer);
    surfaces_.push_back(primary);
    surfaces_.push_back(backBuffer);
    nextSurfaceId_ += 2;
    primary_ = primary;
    return DD_OK;
}

HRESULT DirectDraw::CreateOffScreen(const DDSURFACEDESC& desc, DirectDrawSurface*& surface)
{
    const DWORD caps = (desc.dwFlags & DDSD_CAPS) != 0 ? desc.ddsCaps.dwCaps : 0;
    // Plain surfaces are all this display makes besides the flip chain, and only in system memory.
    if ((caps & ~(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY)) != 0) {
        return DDERR_INVALIDCAPS;
    }
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
        (desc.dwFlags & DDSD_BACKBUFFERCOUNT) != 0 || desc.dwWidth == 0 || desc.dwHeight == 0 ||
        desc.dwWidth > LargestSide || desc.dwHeight > LargestSide) {
        return DDERR_INVALIDPARAMS;
    }
    const DisplayMode mode = CurrentDisplayMode();
    if ((desc.dwFlags & DDSD_PIXELFORMAT) != 0 && !DescribesLayout(desc.ddpfPixelFormat, mode.format)) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    const int width = static_cast<int>(desc.dwWidth);
    const SurfaceGeometry geometry{width, static_cast<int>(desc.dwHeight),
                                   PitchFor(width, SurfaceRole::OffScreen), mode.format};
    SurfaceMemory memory = AllocateMemory(geometry);
    if (memory == nullptr) {
        return DDERR_OUTOFMEMORY;
    }
    surface =
        new DirectDrawSurface(this, SurfaceRole::OffScreen, nextSurfaceId_++, geometry, std::move(memory));
    surfaces_.push_back(surface);
    return DD_OK;
}

bool DirectDraw::Exclusive() const
{
    return exclusiveOwner == this;
}

void DirectDraw::Show(const SurfaceMemory& memory, const ScreenPicture& picture)
{
    // The screen may read the previous picture until this Present, so it is let go only after.
    SurfaceMemory previous = std::exchange(shown_, memory);
    CurrentScreen()->Present(picture);
    previous.reset();
    flipPending_ = true;
}

bool DirectDraw::FlipPending()
{
    if (flipPending_ && CurrentScreen()->PictureTaken()) {
        flipPending_ = false;
    }
    return flipPending_;
}

void DirectDraw::WaitForFlip()
{
    // One wait, never a loop of polls: the screen's wait ends at its refresh at the latest.
    if (FlipPending()) {
        CurrentScreen()->WaitUntilPictureTaken();
        flipPending_ = false;
    }
}

void DirectDraw::LoseSurfaces(bool flipChainOnly)
{
    // Lost, the flip chain shows nothing more of the program's: a pending flip ends with it.
    flipPending_ = false;
    for (DirectDrawSurface* surface : surfaces_) {
        if (!flipChainOnly || surface->Role() != SurfaceRole::OffScreen) {
            surface->Lose();
        }
    }
}

void DirectDraw::Forget(DirectDrawSurface* surface)
{
    std::erase(surfaces_, surface);
    if (primary_ == surface) {
        primary_ = nullptr;
    }
}

void DirectDraw::LeaveExclusiveMode()
{
    // Giving a mode back is a mode change for every surface. Without one, only the flip chain
    // goes, as it belongs to exclusive mode.
    if (modeSet_) {
        LoseDisplaySurfaces();
    } else {
        LoseSurfaces(true);
    }
    // The screen may still read the last picture shown; after this it has let go of it.
    if (modeSet_ || shown_ != nullptr) {
        if (Screen* screen = CurrentScreen()) {
            screen->RestoreDisplayMode();
        }
    }
    modeSet_ = false;
    shown_.reset();
    exclusiveOwner = nullptr;
}

void OnProgramActivation(bool active)
{
    // Another program takes the display and the flip chain's memory with it. Coming back
    // changes nothing by itself: the program restores its surfaces.
    if (!active && exclusiveOwner != nullptr) {
        exclusiveOwner->LoseSurfaces(true);
    }
}

void LoseDisplaySurfaces()
{
    for (DirectDraw* object : liveObjects) {
        object->LoseSurfaces(false);
    }
}

std::size_t LiveDirectDrawObjects()
{
    return liveObjects.size();
}

namespace {

constexpr DisplayListener displayListener{OnProgramActivation, LoseDisplaySurfaces};

} // namespace

void ConnectServices()
{
    ConnectWindowManager();
    ListenForDisplay(&displayListener);
}

} // namespace platform

extern "C" HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter)
{
    if (lplpDD != nullptr) {
        *lplpDD = nullptr;
    }
    if (platform::CurrentScreen() == nullptr) {
        std::fputs("DirectDrawCreate: no screen is installed\n", stderr);
        return DDERR_GENERIC;
    }
    if (HRESULT result = platform::AnnounceOperation(platform::Operation::DirectDrawCreate); result != S_OK) {
        return result;
    }
    if (lplpDD == nullptr || pUnkOuter != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // Only the default display exists.
    if (lpGUID != nullptr) {
        return DDERR_INVALIDDIRECTDRAWGUID;
    }
    *lplpDD = new platform::DirectDraw();
    return DD_OK;
}
