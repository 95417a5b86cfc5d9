#include "shell/main_window.h"

#include "display/display_state.h"

LONG AppActive = 0;

namespace {

const char WindowClassName[] = "Lumiblend";

} // namespace

bool InitWindow(HINSTANCE instance, int showCommand)
{
    WNDCLASSA windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = NULL;
    // No pointer shape of its own: WM_SETCURSOR hides the pointer over the window.
    windowClass.hCursor = NULL;
    // The default painting fills the window black until the first frame is flipped.
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = WindowClassName;
    // A failed registration shows up as a failed creation.
    RegisterClassA(&windowClass);

    // The desktop's size, read before the display mode changes.
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    MainWindow = CreateWindowExA(0, WindowClassName, WindowClassName, WS_POPUP, 0, 0, width, height, NULL,
                                 NULL, instance, NULL);
    if (MainWindow == NULL)
        return false;
    ShowWindow(MainWindow, showCommand);
    UpdateWindow(MainWindow);
    return true;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        // The display goes before the quit message, so no frame can follow its release.
        ReleaseDisplay();
        PostQuitMessage(0);
        return 1;
    case WM_ACTIVATEAPP: AppActive = static_cast<LONG>(wParam); return 1;
    case WM_SETCURSOR: SetCursor(NULL); return 1;
    case WM_KEYDOWN:
        // The close request takes the default road to WM_DESTROY.
        if (wParam == VK_ESCAPE)
            PostMessageA(window, WM_CLOSE, 0, 0);
        return 1;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}
