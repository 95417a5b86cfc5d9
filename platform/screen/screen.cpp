// The screen the stand-in runs on and the defaults a screen may keep.
#include "platform/screen/screen.h"

#include <chrono>
#include <cstdio>

namespace platform {

namespace {

Screen* installedScreen = nullptr;
ScreenChangeListener screenChangeListener = nullptr;

} // namespace

std::uint32_t MonotonicMilliseconds()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Truncation to 32 bits is the wrap the platform's clock has.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::ptrdiff_t Screen::RowPitch(int width, SurfaceRole)
{
    return static_cast<std::ptrdiff_t>(width) * 2;
}

std::uint32_t Screen::Milliseconds()
{
    return MonotonicMilliseconds();
}

void Screen::DebugOutput(const char* text)
{
    std::fputs(text, stderr);
}

HRESULT Screen::BeforeOperation(const OperationCall&)
{
    return S_OK;
}

Screen* CurrentScreen()
{
    return installedScreen;
}

void InstallScreen(Screen* screen)
{
    // Whatever the last run left behind belongs to the old screen: its window, its queued
    // messages, a quit it never read, its activation.
    if (screenChangeListener != nullptr) {
        screenChangeListener();
    }
    installedScreen = screen;
}

void ListenForScreenChange(ScreenChangeListener listener)
{
    screenChangeListener = listener;
}

HRESULT AnnounceOperation(Operation operation, SurfaceRole role, int surfaceId)
{
    Screen* screen = CurrentScreen();
    return screen != nullptr ? screen->BeforeOperation({operation, role, surfaceId}) : S_OK;
}

} // namespace platform
