// The process start-up: what the platform does around WinMain. The program runs on the screen
// the executable links, is started without a show command of its own (so SW_SHOWDEFAULT), and
// WinMain's result is the exit code.
#include "platform/core/screen.h"

#include <windows.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

// A standard descriptor left closed by whoever started the program would be taken by the next
// file or connection opened, and error lines would then be written into it (into the display
// server's socket, which hangs the program). /dev/null takes its place instead. False when a
// closed one cannot be filled.
bool FillClosedStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is taken, and those below this one are open by now.
        const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened != descriptor) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!FillClosedStandardDescriptors()) {
        std::fprintf(stderr, "%s: cannot open /dev/null for a closed standard descriptor\n",
                     program_invocation_short_name);
        return 1;
    }
    // A write to a closed pipe or socket fails with EPIPE instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);

    // The command line as WinMain receives it: everything after the program's name.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }

    const std::unique_ptr<platform::Screen> screen = platform::MakeProgramScreen();
    if (!screen) {
        std::fprintf(stderr, "%s: no screen to run on\n", argc > 0 ? argv[0] : "program");
        return 1;
    }
    platform::InstallScreen(screen.get());
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    // The screen goes before anything can reach it through the platform again.
    platform::InstallScreen(nullptr);
    return result;
}
