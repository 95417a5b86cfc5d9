// A program for the start-up's test, on the in-memory screen: its WinMain checks what the
// start-up handed it and the process it made, and answers through the exit code.
#include "platform/memory/memory_screen.h"

#include <windows.h>

#include <fcntl.h>

#include <csignal>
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
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1) {
            return 6;
        }
    }
    struct sigaction pipe {};
    if (sigaction(SIGPIPE, nullptr, &pipe) != 0 || pipe.sa_handler != SIG_IGN) {
        return 7;
    }
    return 42;
}
