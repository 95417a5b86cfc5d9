// The system's process-wide state, and what the stand-in keeps of the picture files, put back as
// a new process has them, so that tests and the fuzzer, which run the program or parts of it one
// after another in one process, each start afresh. The system never does this itself: one run of
// the program lasts as long as its process.
#pragma once

#include "display/display_state.h"
#include "platform/user/load_image.h"
#include "render/frame.h"
#include "render/frame_rate.h"
#include "shell/main_window.h"

namespace test_support {

// For tests of the counter alone, which link the frame code but not the shell.
inline void ResetFrameRate()
{
    FrameRate = {};
}

// Anything a previous run left in the display is given back first, so nothing leaks from test
// to test.
inline void ResetProgramState()
{
    ReleaseDisplay();
    Display = {};
    Fade = {};
    ResetFrameRate();
    AppActive = 0;
    MainWindow = NULL;
    platform::ForgetPictureFiles();
}

} // namespace test_support
