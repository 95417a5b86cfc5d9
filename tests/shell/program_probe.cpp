// The whole program behind the platform's own start-up, on the in-memory screen: a process of
// its own for the tests of how the program starts. It shows ten frames and then gets Esc; a
// failure box is answered at once. Like a display connection, the screen opens a file as it is
// made, "witness" in the working directory: anything written there but by the screen went to
// the wrong descriptor.
#include "platform/startup/command_line.h"
#include "platform/memory/memory_screen.h"

#include <windows.h>

#include <fcntl.h>

#include <memory>

namespace platform {

std::unique_ptr<Screen> MakeProgramScreen(const ProgramOptions&)
{
    // Left open for the life of the process, as the screen's connection would be.
    open("witness", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    auto screen = std::make_unique<MemoryScreen>();
    screen->OnPresent([](MemoryScreen& shown, const ScreenPicture&) {
        if (shown.PresentCount() == 10)
            shown.PressKey(VK_ESCAPE);
    });
    screen->OnIdle([](MemoryScreen& idle) { idle.PressKey(VK_ESCAPE); });
    return screen;
}

} // namespace platform
