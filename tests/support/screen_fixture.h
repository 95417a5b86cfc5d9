// The in-memory screen installed for the length of a test, and the program's full-screen window
// on it: what every test of the stand-in or of the system's code above it starts from.
#pragma once

#include "platform/memory/memory_screen.h"
#include "tests/support/installed_screen.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

namespace test_support {

// Registers the class (a class the test registered before is used as it is) and makes a
// full-screen popup window of it, shown with `showCommand` unless that is negative. NULL when
// the window could not be made.
inline HWND MakeTestWindow(const WNDCLASSA& windowClass, int width, int height,
                           int showCommand = SW_SHOWNORMAL)
{
    RegisterClassA(&windowClass);
    const HWND window =
        CreateWindowExA(0, windowClass.lpszClassName, windowClass.lpszClassName, WS_POPUP, 0, 0, width,
                        height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr && showCommand >= 0)
        ShowWindow(window, showCommand);
    return window;
}

class ScreenFixture : public ::testing::Test {
protected:
    explicit ScreenFixture(int width = 640, int height = 480) : screen(width, height) {}

    void SetUp() override { installed.emplace(&screen); }
    void TearDown() override { installed.reset(); }

    platform::MemoryScreen screen;
    // After the screen, so that the screen is uninstalled before it is gone.
    std::optional<InstalledScreen> installed;
};

} // namespace test_support
