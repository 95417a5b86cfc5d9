// The process start-up: what the platform does around WinMain. The program runs on the screen
// the executable links, is started without a show command of its own (so SW_SHOWDEFAULT), and
// WinMain's result is the exit code.
#include "platform/core/screen.h"

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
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
