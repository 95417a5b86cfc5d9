// Message boxes: their text on standard error always, and over the program's window the
// failure box (platform/sdl/failure_box.h) when there is a window to draw it in, with the
// platform's own lines for the failure under the program's text. The box draws over the
// window's surface for as long as it is up, and the picture is drawn again after it.
//
// Limitations: an OK button only.
//
// Dependencies: SDL2; platform/kernel's diagnostics and platform/startup's termination signals;
// platform/sdl's failure box.
#include "platform/kernel/diagnostics.h"
#include "platform/startup/termination.h"
#include "platform/sdl/failure_box.h"
#include "platform/sdl/sdl_screen.h"

#include <windows.h>

#include <string>

namespace platform {

int SdlScreen::ShowMessageBox(const MessageBoxRequest& request)
{
    // The lines the platform wrote for this failure (a picture that did not load, a display
    // that refused), before the box's own.
    BoxTexts texts{request.caption, request.text, TakeRecentProblems(CauseLinesShown),
                   request.type == MB_ICONERROR};
    // Standard error always has the text: it reaches a user without a display, and logs.
    if (request.caption.empty()) {
        Report("%s", request.text.c_str());
    } else {
        Report("%s: %s", request.caption.c_str(), request.text.c_str());
    }
    // The box needs the program's window: it is drawn inside it.
    if (window_.handle == nullptr) {
        return IDOK;
    }
    // A terminating signal ends the box as a close request does; after it, as before it.
    const TerminationListener before = ListenForTermination(QueueCloseRequest);
    std::string error;
    const bool shown = RunFailureBox(window_.handle, texts, error);
    ListenForTermination(before);
    if (!shown) {
        Report("cannot show the message box: %s", error.c_str());
    }
    Draw();
    return IDOK;
}

} // namespace platform
