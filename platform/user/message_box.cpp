// MessageBoxA: a modal box shown through the screen. The program's 8-bit texts are in code
// page 936; the screen gets them both as they came and in UTF-8.
#include "platform/user/code_page_936.h"
#include "platform/screen/screen.h"
#include "platform/user/window_manager.h"

#include <string>

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    platform::Screen* screen = platform::CurrentScreen();
    if (screen == nullptr || (hWnd != nullptr && !platform::IsWindowHandle(hWnd))) {
        return 0;
    }
    platform::MessageBoxRequest request;
    request.owner = hWnd;
    request.textBytes = lpText != nullptr ? lpText : "";
    request.captionBytes = lpCaption != nullptr ? lpCaption : "";
    request.text = platform::FromCodePage936(request.textBytes);
    // A missing caption gets the platform's default title; an empty one stays empty.
    request.caption = lpCaption != nullptr ? platform::FromCodePage936(request.captionBytes) : "Error";
    request.type = uType;
    return screen->ShowMessageBox(request);
}
