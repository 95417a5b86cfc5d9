// A screen installed for as long as a scope lasts, with the services connected as a program
// connects them. The screen installed before comes back however the scope ends, a failed
// ASSERT's early return too, so a test never leaves a screen that is gone installed for the
// tests after it.
#pragma once

#include "platform/screen/screen.h"

namespace test_support {

class InstalledScreen {
public:
    // Null installs no screen at all, for a test of the services without one.
    explicit InstalledScreen(platform::Screen* screen) : previous_(platform::CurrentScreen())
    {
        platform::ConnectServices();
        platform::InstallScreen(screen);
    }
    ~InstalledScreen() { platform::InstallScreen(previous_); }

    InstalledScreen(const InstalledScreen&) = delete;
    InstalledScreen& operator=(const InstalledScreen&) = delete;

private:
    platform::Screen* previous_;
};

} // namespace test_support
