// The screen in a web page: the one class behind Screen for the Emscripten build. Each flipped
// picture is widened to RGBA and put on the page's 640x480 canvas at the page's next refresh
// (requestAnimationFrame); the program's two blocking waits, for the next event and for that
// refresh, give the browser its turn through Asyncify and cost no processor time meanwhile.
// The page's keys, visibility and focus become the program's events and activation; a message
// box is a dialog over the canvas. The page's side of each call is in web_screen.js, the page
// itself in site/. Private to platform/web: the rest of the program reaches the screen only
// through Screen and MakeProgramScreen (platform/screen/screen.h).
//
// Limitations: one window, the canvas; full-screen is the page's (the Fullscreen API), never an
// exclusive display mode; message boxes have an OK button only and answer IDOK.
//
// Dependencies: Emscripten's Asyncify, the page's script; platform/screen's Screen.
#pragma once

#include "platform/screen/screen.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class WebScreen final : public Screen {
public:
    // The canvas, which the full-screen window covers: the program's own picture size.
    static constexpr int CanvasWidth = 640;
    static constexpr int CanvasHeight = 480;

    int Width() const override { return CanvasWidth; }
    int Height() const override { return CanvasHeight; }
    bool OpenWindow(int width, int height) override;
    void ShowWindow(bool visible) override;
    void CloseWindow() override;
    void SetCursorVisible(bool visible) override;
    bool PollEvent(ScreenEvent& event) override;
    void WaitEvent() override;
    int ShowMessageBox(const MessageBoxRequest& request) override;
    bool SetDisplayMode(int width, int height, int bitsPerPixel, ScreenFormat& format) override;
    void RestoreDisplayMode() override;
    void Present(const ScreenPicture& picture) override;
    bool PictureTaken() override;
    void WaitUntilPictureTaken() override;

private:
    // The picture last handed over, widened: what the page puts on the canvas at its refresh.
    std::vector<std::uint32_t> rgba_ = std::vector<std::uint32_t>(std::size_t{CanvasWidth} * CanvasHeight);
};

} // namespace platform
