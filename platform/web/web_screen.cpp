// The screen in a web page. The page keeps the events, the pending picture and the refresh;
// this side widens the pictures and blocks only in WebWaitForEvent and WebWaitForRefresh, the
// two calls that Asyncify may suspend.
#include "platform/web/web_screen.h"

#include "platform/screen/pixel_layout.h"
#include "platform/web/widen_rgb565.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>

extern "C" {
// The page's side, in web_screen.js.
bool WebOpenWindow();
void WebShowWindow(bool visible);
void WebCloseWindow();
void WebSetCursorVisible(bool visible);
int WebPollEvent(); // the next event as type << 16 | virtual-key code; -1 when none is queued
bool WebEventQueued();
void WebWaitForEvent();
void WebShowMessageBox(const char* caption, const char* text);
bool WebMessageBoxOpen();
void WebPresent(const std::uint32_t* rgba); // a whole canvas of pixels
bool WebPictureTaken();
void WebWaitForRefresh();
void WebForgetPicture();
}

namespace platform {

bool WebScreen::OpenWindow(int, int)
{
    return WebOpenWindow();
}

void WebScreen::ShowWindow(bool visible)
{
    WebShowWindow(visible);
}

void WebScreen::CloseWindow()
{
    WebCloseWindow();
}

void WebScreen::SetCursorVisible(bool visible)
{
    WebSetCursorVisible(visible);
}

bool WebScreen::PollEvent(ScreenEvent& event)
{
    const int next = WebPollEvent();
    if (next < 0) {
        return false;
    }
    event = {static_cast<ScreenEventType>(next >> 16), static_cast<unsigned>(next & 0xFFFF)};
    return true;
}

void WebScreen::WaitEvent()
{
    if (!WebEventQueued()) {
        WebWaitForEvent();
    }
}

int WebScreen::ShowMessageBox(const MessageBoxRequest& request)
{
    WebShowMessageBox(request.caption.c_str(), request.text.c_str());
    // Events that arrive meanwhile stay queued for the program, as they would behind a modal box.
    while (WebMessageBoxOpen()) {
        WebWaitForEvent();
    }
    return IDOK;
}

bool WebScreen::SetDisplayMode(int width, int height, int bitsPerPixel, ScreenFormat& format)
{
    if (width != CanvasWidth || height != CanvasHeight || bitsPerPixel != 16) {
        return false;
    }
    format = Rgb565;
    return true;
}

void WebScreen::RestoreDisplayMode()
{
    WebForgetPicture();
}

void WebScreen::Present(const ScreenPicture& picture)
{
    // Widened now, so the page can draw it at its refresh whatever the program does meanwhile.
    // The mode's pictures are the canvas's size; anything else is cut to it, never overrun.
    const int width = std::min(picture.width, CanvasWidth);
    const int height = std::min(picture.height, CanvasHeight);
    for (int y = 0; y < height; ++y) {
        WidenRgb565Row(picture.Row(y), &rgba_[static_cast<std::size_t>(y) * CanvasWidth], width);
    }
    WebPresent(rgba_.data());
}

bool WebScreen::PictureTaken()
{
    return WebPictureTaken();
}

void WebScreen::WaitUntilPictureTaken()
{
    if (!WebPictureTaken()) {
        WebWaitForRefresh();
    }
}

std::unique_ptr<Screen> MakeProgramScreen(const ProgramOptions&)
{
    return std::make_unique<WebScreen>();
}

} // namespace platform
