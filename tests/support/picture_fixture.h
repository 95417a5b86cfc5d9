// What the picture and display tests share: the in-memory screen with a shown window, a scratch
// directory that is the current directory while a test runs, BMP files written from code, and a
// surface's pixels read back through a lock.
#pragma once

#include "platform/screen/pixel_layout.h"
#include "platform/memory/memory_screen.h"
#include "tests/support/bmp_file.h"
#include "tests/support/display.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen_fixture.h"

#include <windows.h>
#include <ddraw.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace picture_fixture {

using test_support::BmpBytes;
using test_support::ReadSurface;
using test_support::Rgb;
using test_support::SolidBmp;
using test_support::SurfacePixels;
using test_support::WriteFile;

inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Blue{0, 0, 255};
inline constexpr Rgb Green{0, 255, 0};

// Each colour as the 5-6-5 display mode holds it.
inline std::uint16_t Packed565(Rgb colour)
{
    return platform::PackPixel({colour.r, colour.g, colour.b}, platform::Rgb565);
}

// The in-memory screen, installed, with the program's window shown (and so active) on it, and a
// scratch directory as the current one.
class ScreenTest : public test_support::ScreenFixture {
protected:
    ScreenTest() : ScreenFixture(1920, 1080) {}

    void SetUp() override
    {
        ScreenFixture::SetUp();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(NULL);
        windowClass.lpszClassName = "LumiblendTest";
        window = test_support::MakeTestWindow(windowClass, 640, 480);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        if (window != NULL)
            DestroyWindow(window);
        ScreenFixture::TearDown();
    }

    HWND window = NULL;
    test_support::ScratchCurrentFolder directory;
};

} // namespace picture_fixture
