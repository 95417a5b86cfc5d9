// What the picture and display tests share: the in-memory screen with a shown window, a scratch
// directory that is the current directory while a test runs, BMP files written from code, and a
// surface's pixels read back through a lock.
#pragma once

#include "platform/core/pixel_layout.h"
#include "platform/memory/memory_screen.h"
#include "tests/support/bmp_file.h"
#include "tests/support/scratch_folder.h"

#include <windows.h>
#include <ddraw.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <stdlib.h>

namespace picture_fixture {

using test_support::BmpBytes;
using test_support::Rgb;
using test_support::SolidBmp;
using test_support::WriteFile;

inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Blue{0, 0, 255};
inline constexpr Rgb Green{0, 255, 0};

// Each colour as the 5-6-5 display mode holds it.
inline std::uint16_t Packed565(Rgb colour)
{
    return platform::PackPixel({colour.r, colour.g, colour.b}, platform::Rgb565);
}

// A surface's pixels, rows packed, as a lock showed them.
struct SurfacePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> pixels;

    // A pixel outside (also of a surface that could not be read) fails the test and reads as 0.
    std::uint16_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            ADD_FAILURE() << "(" << x << ", " << y << ") is outside the " << width << "x" << height << " surface";
            return 0;
        }
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

// Empty, and a test failure, when the surface cannot be locked.
inline SurfacePixels ReadSurface(IDirectDrawSurface* surface)
{
    SurfacePixels read;
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    if (HRESULT result = surface->Lock(NULL, &description, DDLOCK_WAIT, NULL); result != DD_OK) {
        ADD_FAILURE() << "the surface could not be locked: 0x" << std::hex << static_cast<std::uint32_t>(result);
        return read;
    }
    read.width = static_cast<int>(description.dwWidth);
    read.height = static_cast<int>(description.dwHeight);
    read.pixels.resize(static_cast<std::size_t>(read.width) * read.height);
    const auto* bytes = static_cast<const unsigned char*>(description.lpSurface);
    for (int y = 0; y < read.height; ++y)
        std::memcpy(&read.pixels[static_cast<std::size_t>(y) * read.width], bytes + y * description.lPitch,
                    static_cast<std::size_t>(read.width) * 2);
    surface->Unlock(NULL);
    return read;
}

// The in-memory screen, installed, with the program's window shown (and so active) on it, and a
// scratch directory as the current one.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::InstallScreen(&screen);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(NULL);
        windowClass.lpszClassName = "LumiblendTest";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(0, "LumiblendTest", "", WS_POPUP, 0, 0, 640, 480, NULL, NULL,
                                 GetModuleHandleA(NULL), NULL);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
    }
    void TearDown() override
    {
        if (window != NULL)
            DestroyWindow(window);
        platform::InstallScreen(nullptr);
    }

    platform::MemoryScreen screen;
    HWND window = NULL;
    test_support::ScratchCurrentFolder directory;
};

} // namespace picture_fixture
