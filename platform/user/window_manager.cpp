// The window manager: window classes, the program's one top-level window, the default handling
// of its messages, activation and the pointer shape. The window lives on the installed screen,
// which offers a single window: a second CreateWindowExA fails while the first exists.
#include "platform/user/window_manager.h"

#include "platform/user/message_queue.h"
#include "platform/screen/screen.h"

#include <strings.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

struct WindowClass {
    ATOM atom;
    std::string name;
    WNDPROC procedure;
    HCURSOR cursor;
    HBRUSH background;
};

// A window keeps what it needs of its class, since a class outlives nothing it made.
struct Window {
    HWND handle;
    WNDPROC procedure;
    HCURSOR classCursor;
    HBRUSH background;
    bool visible = false;
    bool needsPaint = false;
    bool needsErase = false;
    bool destroying = false;
};

// Class atoms come from the range the platform gives registered classes.
constexpr ATOM FirstClassAtom = 0xC000;

std::vector<WindowClass> classes;
std::optional<Window> window;
// Handles are never reused, not even across screens, so a handle kept from an earlier window
// stays invalid instead of naming a new one.
std::uintptr_t lastHandle = 0x10000;
bool programActive = false;
HCURSOR cursor = nullptr;
bool cursorShown = true;
const DisplayListener* displayListener = nullptr;

// Everything here, and the queued messages, belong to the screen they were made on.
void ForgetTheOldScreen()
{
    ResetWindowManager();
    ResetMessageQueue();
}

Window* WindowOf(HWND handle)
{
    return handle != nullptr && window && window->handle == handle ? &*window : nullptr;
}

const WindowClass* FindClass(LPCSTR name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (const WindowClass& windowClass : classes) {
        // A class is named by its atom or by its name, whose case does not matter.
        const bool match = IS_INTRESOURCE(name) ? windowClass.atom == LOWORD(name)
                                                : strcasecmp(windowClass.name.c_str(), name) == 0;
        if (match) {
            return &windowClass;
        }
    }
    return nullptr;
}

bool ActivatingShowCommand(int command)
{
    switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT: return true;
    default: return false;
    }
}

// The last of a window: WM_NCDESTROY, then nothing of it is left, not even its posted messages.
void FinishDestruction(HWND handle)
{
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    DiscardMessagesFor(handle);
    window.reset();
    if (Screen* screen = CurrentScreen()) {
        screen->CloseWindow();
    }
    // The program's only window is gone, so another program's window is the active one now;
    // with no window left there is nobody to send WM_ACTIVATEAPP to.
    SetProgramActivation(false);
}

} // namespace

bool IsWindowHandle(HWND handle)
{
    return WindowOf(handle) != nullptr;
}

bool ProgramIsActive()
{
    return programActive;
}

HWND ProgramWindow()
{
    return window ? window->handle : nullptr;
}

void SetProgramActivation(bool active)
{
    if (active == programActive || (active && !window)) {
        return;
    }
    programActive = active;
    // The display learns first, so that surfaces are already lost (or restorable) when the
    // window procedure reacts to the change.
    if (displayListener != nullptr) {
        displayListener->activationChanged(active);
    }
    if (window) {
        SendMessageA(window->handle, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    }
}

void ResetWindowManager()
{
    classes.clear();
    window.reset();
    SetProgramActivation(false);
    cursor = nullptr;
    cursorShown = true;
}

void ConnectWindowManager()
{
    ListenForScreenChange(ForgetTheOldScreen);
}

void ListenForDisplay(const DisplayListener* listener)
{
    displayListener = listener;
}

void ReportSurfacesLost()
{
    if (displayListener != nullptr) {
        displayListener->surfacesLost();
    }
}

} // namespace platform

using platform::WindowOf;

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass)
{
    using platform::classes;
    if (lpWndClass == nullptr || lpWndClass->lpfnWndProc == nullptr || lpWndClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(lpWndClass->lpszClassName) || lpWndClass->lpszClassName[0] == '\0' ||
        platform::FindClass(lpWndClass->lpszClassName) != nullptr ||
        classes.size() >= 0x10000u - platform::FirstClassAtom) {
        return 0;
    }
    const auto atom = static_cast<ATOM>(platform::FirstClassAtom + classes.size());
    classes.push_back({atom, lpWndClass->lpszClassName, lpWndClass->lpfnWndProc, lpWndClass->hCursor,
                       lpWndClass->hbrBackground});
    return atom;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam)
{
    platform::Screen* screen = platform::CurrentScreen();
    const platform::WindowClass* windowClass = platform::FindClass(lpClassName);
    if (screen == nullptr || windowClass == nullptr || platform::window) {
        return nullptr;
    }
    if (!screen->OpenWindow(nWidth, nHeight)) {
        return nullptr;
    }
    const HWND handle = reinterpret_cast<HWND>(++platform::lastHandle);
    platform::window =
        platform::Window{handle, windowClass->procedure, windowClass->cursor, windowClass->background};

    CREATESTRUCTA create{
        lpParam,      hInstance,   hMenu,    hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
        lpWindowName, lpClassName, dwExStyle};
    const auto createParam = reinterpret_cast<LPARAM>(&create);
    // The procedure may refuse the window, or destroy it, while it is being created.
    if (!SendMessageA(handle, WM_NCCREATE, 0, createParam)) {
        if (WindowOf(handle) != nullptr) {
            platform::FinishDestruction(handle);
        }
        return nullptr;
    }
    if (WindowOf(handle) == nullptr) {
        return nullptr;
    }
    if (SendMessageA(handle, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (WindowOf(handle) == nullptr) {
        return nullptr;
    }
    if ((dwStyle & WS_VISIBLE) != 0) {
        ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    platform::Window* target = WindowOf(hWnd);
    if (target == nullptr || nCmdShow < SW_HIDE || nCmdShow > SW_SHOWDEFAULT) {
        return FALSE;
    }
    const bool wasVisible = target->visible;
    const bool visible = nCmdShow != SW_HIDE;
    if (visible != wasVisible) {
        target->visible = visible;
        if (visible) {
            target->needsPaint = true;
            target->needsErase = true;
        }
        if (platform::Screen* screen = platform::CurrentScreen()) {
            screen->ShowWindow(visible);
        }
    }
    if (platform::ActivatingShowCommand(nCmdShow)) {
        platform::SetProgramActivation(true);
    } else if (nCmdShow == SW_HIDE || nCmdShow == SW_MINIMIZE) {
        // Hiding or minimizing the program's only window hands activation to another program.
        platform::SetProgramActivation(false);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    platform::Window* target = WindowOf(hWnd);
    if (target == nullptr) {
        return FALSE;
    }
    if (target->visible && target->needsPaint) {
        target->needsPaint = false;
        SendMessageA(hWnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    platform::Window* target = WindowOf(hWnd);
    if (target == nullptr || target->destroying) {
        return FALSE;
    }
    target->destroying = true;
    // The window leaves the screen first; WM_DESTROY comes when it is no longer seen.
    if (target->visible) {
        target->visible = false;
        if (platform::Screen* screen = platform::CurrentScreen()) {
            screen->ShowWindow(false);
        }
    }
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    platform::FinishDestruction(hWnd);
    return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex)
{
    const platform::Screen* screen = platform::CurrentScreen();
    if (screen == nullptr) {
        return 0;
    }
    switch (nIndex) {
    case SM_CXSCREEN: return screen->Width();
    case SM_CYSCREEN: return screen->Height();
    default: return 0;
    }
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const platform::Window* target = WindowOf(hWnd);
    if (target == nullptr) {
        return 0;
    }
    // Copied out: the procedure may destroy the window it is called for.
    const WNDPROC procedure = target->procedure;
    return procedure(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM, LPARAM lParam)
{
    platform::Window* target = WindowOf(hWnd);
    if (target == nullptr) {
        return 0;
    }
    switch (Msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_PAINT:
        // Painting starts by erasing the background, once per showing.
        if (target->needsErase) {
            target->needsErase = false;
            SendMessageA(hWnd, WM_ERASEBKGND, 0, 0);
        }
        return 0;
    case WM_ERASEBKGND:
        // The screen's window has no pixels of its own to fill: until the display shows a
        // picture it shows the window's area in black, the only background this program asks
        // for. The answer is the platform's: erased when the class has a brush to erase with.
        return target->background != nullptr ? 1 : 0;
    case WM_SETCURSOR:
        // A class without a pointer shape leaves the shape to its procedure.
        if (LOWORD(lParam) == HTCLIENT && target->classCursor != nullptr) {
            SetCursor(target->classCursor);
        }
        return FALSE;
    default: return 0;
    }
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor)
{
    const HCURSOR previous = platform::cursor;
    platform::cursor = hCursor;
    // No shape is an invisible pointer; the screen hears only of changes.
    const bool shown = hCursor != nullptr;
    if (shown != platform::cursorShown) {
        platform::cursorShown = shown;
        if (platform::Screen* screen = platform::CurrentScreen()) {
            screen->SetCursorVisible(shown);
        }
    }
    return previous;
}

} // extern "C"
