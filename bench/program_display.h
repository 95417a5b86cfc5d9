// The program's window and display on the in-memory screen, set up as the program sets them
// up, so that benchmarks can time its frame and the steps of it outside the main loop.
#pragma once

#include "platform/memory/memory_screen.h"

#include <filesystem>
#include <string>

// The program's main window on an in-memory screen of its own, installed for as long as the
// window lives. Only one can live at a time: a screen holds one program.
class ProgramWindow {
public:
    explicit ProgramWindow(int width = 640, int height = 480);
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    bool Ready() const { return ready_; }
    platform::MemoryScreen& Screen() { return screen_; }

private:
    platform::MemoryScreen screen_;
    bool ready_ = false;
};

// InitDisplay on the program's window, with bmp1.bmp and bmp2.bmp from `pictures`; Display
// holds the result until the window goes. Error() says why it is not ready.
class ProgramDisplay {
public:
    explicit ProgramDisplay(const std::filesystem::path& pictures);

    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    platform::MemoryScreen& Screen() { return window_.Screen(); }

private:
    ProgramWindow window_;
    std::string error_;
};

// Where the build writes the sample pictures.
std::filesystem::path SamplePictures();
