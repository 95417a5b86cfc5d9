// The DirectDraw records the system fills in, checked at compile time: their sizes (which the
// system passes in dwSize) and the places of the fields it reads and writes. Compiled against
// the real platform headers and against ours, for 32-bit and for 64-bit targets, so our
// declarations cannot drift from the layout the real DirectDraw reads.
//
// On a 32-bit target the sizes are the long-documented 108, 100 and 32. A 64-bit target widens
// the pointer members and the unions that hold one, and aligns them to 8 bytes.
#include <windows.h>
#include <ddraw.h>

#include <cstddef>

constexpr bool Is64Bit = sizeof(void*) == 8;

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4, "DWORD and LONG are 32 bits on every target");

static_assert(sizeof(DDPIXELFORMAT) == 32);
static_assert(offsetof(DDPIXELFORMAT, dwFlags) == 4);
static_assert(offsetof(DDPIXELFORMAT, dwRGBBitCount) == 12);
static_assert(offsetof(DDPIXELFORMAT, dwRBitMask) == 16);
static_assert(offsetof(DDPIXELFORMAT, dwGBitMask) == 20);
static_assert(offsetof(DDPIXELFORMAT, dwBBitMask) == 24);

static_assert(sizeof(DDSURFACEDESC) == (Is64Bit ? 120 : 108));
static_assert(offsetof(DDSURFACEDESC, dwFlags) == 4);
static_assert(offsetof(DDSURFACEDESC, dwHeight) == 8);
static_assert(offsetof(DDSURFACEDESC, dwWidth) == 12);
static_assert(offsetof(DDSURFACEDESC, lPitch) == 16);
static_assert(offsetof(DDSURFACEDESC, dwBackBufferCount) == 20);
static_assert(offsetof(DDSURFACEDESC, lpSurface) == (Is64Bit ? 40 : 36));
static_assert(offsetof(DDSURFACEDESC, ddpfPixelFormat) == (Is64Bit ? 80 : 72));
static_assert(offsetof(DDSURFACEDESC, ddsCaps) == (Is64Bit ? 112 : 104));

static_assert(sizeof(DDBLTFX) == (Is64Bit ? 128 : 100));
static_assert(offsetof(DDBLTFX, dwFillColor) == (Is64Bit ? 104 : 80));

static_assert(sizeof(DDSCAPS) == 4);
