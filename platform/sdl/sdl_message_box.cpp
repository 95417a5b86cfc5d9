// Message boxes: their text on standard error always, and over the program's window the
// failure box (platform/sdl/box) when there is a window to draw it in.
//
// Limitations: an OK button only.
//
// Dependencies: platform/core's diagnostics and termination signals; platform/sdl/box's failure
// box.
#include "platform/core/diagnostics.h"
#include "platform/core/termination.h"
#include "platform/sdl/box/failure_box.h"
#include "platform/sdl/sdl_screen.h"

#include <windows.h>

#include <string>

namespace platform {

int SdlScreen::ShowMessageBox(const MessageBoxRequest& request)
{
    // Standard error always has the text: it reaches a user without a display, and logs.
    if (request.caption.empty()) {
        Report("%s", request.text.c_str());
    } else {
        Report("%s: %s", request.caption.c_str(), request.text.c_str());
    }
    // The box needs the program's window: it is drawn inside it.
    if (window_ != nullptr && renderer_ != nullptr) {
        // A terminating signal ends the box as a close request does; after it, as before it.
        const TerminationListener before = ListenForTermination(QueueCloseRequest);
        std::string error;
        const bool shown = RunFailureBox(window_, renderer_, request.caption, request.text,
                                         request.type == MB_ICONERROR, error);
        ListenForTermination(before);
        if (!shown) {
            Report("cannot show the message box: %s", error.c_str());
        }
        Draw();
    }
    return IDOK;
}

} // namespace platform
