#include "bench/program_display.h"

#include "display/display_state.h"
#include "shell/main_window.h"

#include <windows.h>

ProgramWindow::ProgramWindow(int width, int height) : screen_(width, height)
{
    platform::ConnectServices();
    platform::InstallScreen(&screen_);
    ready_ = InitWindow(GetModuleHandleA(NULL), SW_SHOWDEFAULT);
}

ProgramWindow::~ProgramWindow()
{
    // The window's destruction releases the display, as at the end of a run.
    if (ready_)
        DestroyWindow(MainWindow);
    platform::InstallScreen(nullptr);
}

ProgramDisplay::ProgramDisplay(const std::filesystem::path& pictures)
{
    if (!window_.Ready()) {
        error_ = "the program's window could not be made";
        return;
    }
    // The program reads its pictures from the working directory; the caller's comes back after.
    const std::filesystem::path started = std::filesystem::current_path();
    std::error_code failure;
    std::filesystem::current_path(pictures, failure);
    if (failure) {
        error_ = "cannot enter " + pictures.string() + ": " + failure.message();
        return;
    }
    if (!InitDisplay())
        error_ = "InitDisplay failed; are bmp1.bmp and bmp2.bmp in " + pictures.string() + "?";
    std::filesystem::current_path(started, failure);
}

std::filesystem::path SamplePictures()
{
    return LUMIBLEND_SAMPLE_PICTURES;
}
