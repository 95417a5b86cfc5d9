// The display taken as the program takes it, for the tests.
#pragma once

#include <ddraw.h>
#include <windows.h>

namespace test_support {

inline constexpr DWORD ExclusiveFlags = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE;

// A DirectDraw object in exclusive mode on the window, at width x height in 16 bits. The first
// result that is not DD_OK is returned; `ddraw` holds the object made, to be released, even then.
inline HRESULT TakeDisplay(HWND window, IDirectDraw*& ddraw, int width = 640, int height = 480,
                           DWORD flags = ExclusiveFlags)
{
    if (const HRESULT result = DirectDrawCreate(nullptr, &ddraw, nullptr); result != DD_OK)
        return result;
    if (const HRESULT result = ddraw->SetCooperativeLevel(window, flags); result != DD_OK)
        return result;
    return ddraw->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height), 16);
}

} // namespace test_support
