// The thread's message queue. Posted messages wait in order; a quit request is a flag read
// only once no posted message is left, so the quit comes after everything posted before it.
// The screen's events are taken whenever the program looks at the queue, and become the
// messages the platform would send or post for them.
#include "platform/user/message_queue.h"

#include "platform/screen/screen.h"
#include "platform/user/window_manager.h"

#include <mmsystem.h>

#include <cstddef>
#include <deque>

namespace platform {

namespace {

// The platform refuses a post once this many messages wait, so a runaway poster cannot
// take all memory.
constexpr std::size_t QueueLimit = 10000;

// As a filter: only the messages posted to the thread rather than to a window.
const HWND ThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

std::deque<MSG> posted;
bool quitPending = false;
int quitCode = 0;

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG record{};
    record.hwnd = window;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    record.time = timeGetTime();
    return record;
}

bool ValidFilter(HWND window)
{
    return window == nullptr || window == ThreadMessagesOnly || IsWindowHandle(window);
}

bool Matches(const MSG& record, HWND window, UINT first, UINT last)
{
    if (window == ThreadMessagesOnly ? record.hwnd != nullptr : window != nullptr && record.hwnd != window) {
        return false;
    }
    return (first == 0 && last == 0) || (record.message >= first && record.message <= last);
}

// Hands one screen event to the window manager; false when none is waiting.
bool TakeScreenEvent()
{
    Screen* screen = CurrentScreen();
    ScreenEvent event{};
    if (screen == nullptr || !screen->PollEvent(event)) {
        return false;
    }
    // Input for a window that does not exist goes nowhere.
    const HWND window = ProgramWindow();
    switch (event.type) {
    case ScreenEventType::Activate: SetProgramActivation(true); break;
    case ScreenEventType::Deactivate: SetProgramActivation(false); break;
    case ScreenEventType::KeyDown:
        // One press: a repeat count of 1 in the low word.
        if (window != nullptr) {
            PostMessageA(window, WM_KEYDOWN, event.virtualKey, 1);
        }
        break;
    case ScreenEventType::PointerMoved:
        if (window != nullptr) {
            SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        }
        break;
    case ScreenEventType::CloseRequest:
        if (window != nullptr) {
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        break;
    case ScreenEventType::LoseSurfaces: ReportSurfacesLost(); break;
    }
    return true;
}

int TakeScreenEvents()
{
    int taken = 0;
    while (TakeScreenEvent()) {
        ++taken;
    }
    return taken;
}

// The first waiting message the filter lets through, the quit last of all; a pending quit
// passes every filter.
bool Retrieve(MSG& record, HWND window, UINT first, UINT last, bool remove)
{
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (Matches(*it, window, first, last)) {
            record = *it;
            if (remove) {
                posted.erase(it);
            }
            return true;
        }
    }
    if (quitPending) {
        record = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0);
        if (remove) {
            quitPending = false;
        }
        return true;
    }
    return false;
}

// What a typed key produces. The screen reports no shift state, so letters come out small.
char CharacterOf(WPARAM virtualKey)
{
    switch (virtualKey) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE: return static_cast<char>(virtualKey);
    default: break;
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        return static_cast<char>(virtualKey);
    }
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return static_cast<char>(virtualKey - 'A' + 'a');
    }
    return '\0';
}

} // namespace

void ResetMessageQueue()
{
    posted.clear();
    quitPending = false;
    quitCode = 0;
}

void DiscardMessagesFor(HWND window)
{
    std::erase_if(posted, [window](const MSG& record) { return record.hwnd == window; });
}

} // namespace platform

extern "C" {

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // No window: a message for the thread itself.
    if ((hWnd != nullptr && !platform::IsWindowHandle(hWnd)) ||
        platform::posted.size() >= platform::QueueLimit) {
        return FALSE;
    }
    platform::posted.push_back(platform::MakeMessage(hWnd, Msg, wParam, lParam));
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode)
{
    platform::quitPending = true;
    platform::quitCode = nExitCode;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (lpMsg == nullptr || !platform::ValidFilter(hWnd)) {
        return FALSE;
    }
    platform::TakeScreenEvents();
    const bool remove = (wRemoveMsg & PM_REMOVE) != 0;
    return platform::Retrieve(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (lpMsg == nullptr) {
        return -1;
    }
    for (;;) {
        // A window filter fails once its window is gone, instead of waiting for ever.
        if (!platform::ValidFilter(hWnd)) {
            return -1;
        }
        platform::TakeScreenEvents();
        if (platform::Retrieve(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
            return lpMsg->message == WM_QUIT ? 0 : TRUE;
        }
        platform::Screen* screen = platform::CurrentScreen();
        if (screen == nullptr) {
            return -1; // nothing could ever arrive
        }
        screen->WaitEvent();
    }
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (lpMsg == nullptr) {
        return FALSE;
    }
    if (lpMsg->message == WM_KEYDOWN) {
        const char character = platform::CharacterOf(lpMsg->wParam);
        if (character != '\0') {
            PostMessageA(lpMsg->hwnd, WM_CHAR, static_cast<WPARAM>(character), lpMsg->lParam);
        }
        return TRUE;
    }
    // Key releases count as translated too, as the platform reports them.
    return lpMsg->message == WM_KEYUP ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    if (lpMsg == nullptr || !platform::IsWindowHandle(lpMsg->hwnd)) {
        return 0;
    }
    return SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI WaitMessage(void)
{
    for (;;) {
        // Any handled event may have changed what the program does next (an activation is
        // sent, not posted), so it ends the wait as a posted message does.
        if (platform::TakeScreenEvents() > 0 || !platform::posted.empty() || platform::quitPending) {
            return TRUE;
        }
        platform::Screen* screen = platform::CurrentScreen();
        if (screen == nullptr) {
            return FALSE;
        }
        screen->WaitEvent();
    }
}

} // extern "C"
