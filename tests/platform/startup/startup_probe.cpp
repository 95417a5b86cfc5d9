// A program for the start-up's test, on the in-memory screen: its WinMain checks what the
// start-up handed it and the process it made, and answers through the exit code. It also prints
// one line, "run FOLDER [COMMAND LINE] windowed=W vsync=V", with the folder it runs in and the
// options its screen was made for; with --display=9 it then waits for a signal, and with
// --display=8 it hears each as a close request, says "close request" and goes on waiting, as a
// program does that cannot end.
#include "platform/startup/command_line.h"
#include "platform/startup/termination.h"
#include "platform/memory/memory_screen.h"

#include <windows.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

platform::ProgramOptions screenOptions;

void IgnoreCloseRequest()
{
    constexpr char line[] = "close request\n";
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, line, sizeof line - 1);
}

} // namespace

namespace platform {

std::unique_ptr<Screen> MakeProgramScreen(const ProgramOptions& options)
{
    screenOptions = options;
    return std::make_unique<MemoryScreen>();
}

} // namespace platform

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd)
{
    // Before the line, which tells the test the probe is ready for its signals.
    if (screenOptions.display == 8) {
        platform::ListenForTermination(IgnoreCloseRequest);
    }
    std::printf("run %s [%s] windowed=%d vsync=%d\n", std::filesystem::current_path().c_str(), lpCmdLine,
                screenOptions.windowed, screenOptions.vsync);
    std::fflush(stdout);
    if (hInstance == nullptr || hInstance != GetModuleHandleA(nullptr)) {
        return 1;
    }
    if (hPrevInstance != nullptr) {
        return 2;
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
    if (screenOptions.display == 9 || screenOptions.display == 8) {
        for (;;) {
            pause();
        }
    }
    return 42;
}
