// A program for the start-up's test, on the in-memory screen: its WinMain checks what the
// start-up handed it and answers through the exit code.
#include "platform/memory/memory_screen.h"

#include <windows.h>

#include <cstring>
#include <memory>

namespace platform {

std::unique_ptr<Screen> MakeProgramScreen()
{
    return std::make_unique<MemoryScreen>();
}

} // namespace platform

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd)
{
    if (hInstance == nullptr || hInstance != GetModuleHandleA(nullptr)) {
        return 1;
    }
    if (hPrevInstance != nullptr) {
        return 2;
    }
    if (std::strcmp(lpCmdLine, "one two") != 0) {
        return 3;
    }
    if (nShowCmd != SW_SHOWDEFAULT) {
        return 4;
    }
    if (dynamic_cast<platform::MemoryScreen*>(platform::CurrentScreen()) == nullptr) {
        return 5;
    }
    return 42;
}
