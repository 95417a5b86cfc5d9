// The program's entry and its main loop: messages first, a frame whenever the queue is empty
// and the program is active, and sleep while it is not.
#include "display/display_state.h"
#include "render/frame.h"
#include "shell/main_window.h"

#include <windows.h>

namespace {

// "An error occurred while DirectDraw was being initialised", in code page 936.
const char SetUpFailedText[] = "\xB3\xF5\xCA\xBC\xBB\xAF"
                               "DirectDraw"
                               "\xB9\xFD\xB3\xCC\xD6\xD0\xB3\xF6\xB4\xED\xA3\xA1";
static_assert(sizeof(SetUpFailedText) == 28 + 1, "28 bytes and the terminating zero");

// A start that failed ends with this code, so that whoever started the program can tell it
// from a normal end, which is 0.
constexpr int FailedStartExitCode = 1;

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    if (!InitWindow(instance, showCommand))
        return FailedStartExitCode;
    if (!InitDisplay()) {
        // The box is shown while whatever the set-up reached is still in force; the window's
        // destruction then releases the display a second time, harmlessly.
        MessageBoxA(MainWindow, SetUpFailedText, "", MB_OK);
        ReleaseDisplay();
        DestroyWindow(MainWindow);
        return FailedStartExitCode;
    }

    MSG message;
    for (;;) {
        if (PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&message, NULL, 0, 0))
                return static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (AppActive) {
            RenderFrame();
        } else {
            WaitMessage();
        }
    }
}
