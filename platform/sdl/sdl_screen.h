// The real screen, on SDL2: the one class behind Screen, its concerns each in a file of its own.
// sdl_video.cpp starts SDL's video on the display the environment names and chooses the
// window's pixels; sdl_window.cpp opens, shows, closes and toggles the program's window;
// sdl_events.cpp turns SDL's events into screen events; sdl_keyboard.cpp gives keys their
// virtual-key codes; sdl_present.cpp shows the pictures the program flips and keeps the
// display's refresh; sdl_message_box.cpp shows message boxes. Private to platform/sdl: the rest
// of the program reaches the screen only through Screen and MakeProgramScreen
// (platform/screen/screen.h).
//
// Limitations: one window, one screen at a time (SDL's video is process-wide).
//
// Dependencies: SDL2; platform/screen's Screen and the command line's options; platform/sdl's
// picture scaler and refresh clock.
#pragma once

#include "platform/startup/command_line.h"
#include "platform/screen/screen.h"
#include "platform/sdl/present/picture_scaler.h"
#include "platform/sdl/refresh_clock.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/window_drawing.h"

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace platform {

// ReportProblem's line, from a printf format.
[[gnu::format(printf, 1, 2)]] void Report(const char* format, ...);

// Whether an environment variable is unset or empty.
bool Unset(const char* variable);

// Puts a close request (SDL_QUIT) in SDL's queue: what a terminating signal is while the
// program reads its events (sdl_events.cpp).
void QueueCloseRequest();

// The scaler's mode for the scaling the user chose (sdl_present.cpp).
ScaleMode ScaleModeOf(PictureScale scale);

// Nanoseconds on the monotonic clock, as clock_nanosleep's deadlines count them.
std::int64_t MonotonicNanoseconds();

// The SDL screen, made for what the command line asked of it (platform/wayland chooses it).
std::unique_ptr<Screen> MakeSdlScreen(const ProgramOptions& options);

// The program's window as the window manager lists it.
constexpr const char* WindowTitle = "Lumiblend";

// A window's first size is a whole multiple of the program's pictures, which are this large.
constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;

class SdlScreen final : public Screen {
public:
    explicit SdlScreen(const ProgramOptions& options);
    ~SdlScreen() override;
    SdlScreen(const SdlScreen&) = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;

    int Width() const override { return desktopWidth_; }
    int Height() const override { return desktopHeight_; }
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
    // sdl_video.cpp: SDL's video on the display the environment names, or on the driver the
    // user names in SDL_VIDEODRIVER; noDisplay_ says why not. On an X server of several
    // screens, SDL is shown the one holding the requested monitor alone, and true says so.
    bool StartVideoOnNamedDisplay(std::optional<int> requestedMonitor);
    void StartNamedVideoDriver();
    // sdl_events.cpp
    // From the program's first look at its events on, a terminating signal is a close request.
    void ListenForSignals();
    void Take(const SDL_Event& event);
    void Queue(ScreenEvent event) { events_.push_back(event); }
    void QueuePointerMoved();
    // The screenshots' outcomes collected, and a notice whose time is up taken away.
    void LookAfterNotices();
    // sdl_window.cpp
    void ToggleFullScreen();
    // Full-screen on the window's monitor, by the window manager or, with none, by hand.
    void CoverMonitor();
    // A window started by --windowed, sized again for the frame it was given.
    void FitToFrame();
    // sdl_present.cpp
    // The refresh the pictures are taken at: the one of the monitor the window opened on.
    void ChoosePacing();
    // Takes a shot of the picture shown; its outcome comes later, through the event loop.
    void SaveScreenshot();
    // Reports each shot's outcome that is ready, and shows it as a notice.
    void CollectScreenshots();
    // Waits for the shots not yet written, and reports them; at the end, once the window has
    // gone, so that none is drawn.
    void FinishScreenshots();
    // The notice goes once its time is up: whether it went now.
    bool NoticeExpired();
    // The whole window afresh: the bars and the last picture, or black where there is none.
    void Draw();
    // The last picture into the window's surface, and the window updated where it changed:
    // only the picture's rectangle, unless the whole window is asked for or the placing changed.
    void DrawPicture(bool wholeWindow);
    void ReportDrawFailure(const std::string& reason);
    // The picture is read no more: no screenshot can be taken of it, nor is it drawn again.
    void ForgetPicture();

    // The display (sdl_video.cpp).
    bool videoStarted_ = false;
    // Empty while there is a display to show things on; otherwise why there is none.
    std::string noDisplay_;
    // The monitor the window goes on, and its size: the desktop the program covers.
    int display_ = 0;
    int desktopWidth_ = 0;
    int desktopHeight_ = 0;

    // The window (sdl_window.cpp).
    // A window of the desktop's size is shown in a window of its own size instead.
    bool windowed_ = false;
    // Whether --display named the monitor; else, on Wayland, the compositor chooses it.
    bool displayNamed_ = false;
    SDL_Window* window_ = nullptr;
    // Whether the window covers its monitor now: SDL's flag says, or the X window manager was
    // asked, or it does so by hand, or it is to at its first focus. While it does, where it was as a window and whether it had a
    // frame (unknown for one that started full-screen).
    bool FullScreen() const
    {
        return fullScreenOnFocus_ || coversByRequest_ || coversByHand_ ||
               (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    }
    bool fullScreenOnFocus_ = false;
    // Covering its monitor at the X window manager's hands, asked without SDL.
    bool coversByRequest_ = false;
    // Covering its monitor by its own place and size, where no window manager answers.
    bool coversByHand_ = false;
    bool windowedPlaceKnown_ = false;
    SDL_Rect windowedPlace_{};
    bool windowedBordered_ = true;
    // Until it is first shown, a --windowed window's size allows for a frame only assumed.
    bool fitToFrame_ = false;

    // The pictures (sdl_present.cpp).
    // The mode's size while one is set (0 otherwise): pictures are shown at most this large.
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    WindowDrawing drawing_;
    // The picture last handed over, at most the mode's size, valid until the next one or until
    // the mode is given back: what the window shows, and what a screenshot writes. No pixels
    // while there is none.
    ScreenPicture shown_;
    // Why the window could not be drawn, as last reported: one line for a run of failures.
    std::string drawFailure_;

    // Screenshots (sdl_present.cpp): written on a thread of their own, made at the first shot;
    // each outcome wakes the event loop with an event of screenshotEvent_'s type. Shots taken
    // whose outcome is not collected yet.
    std::optional<ScreenshotWriter> screenshots_;
    Uint32 screenshotEvent_ = 0;
    int shotsPending_ = 0;
    // The notice over the picture, and when it goes on the monotonic clock; empty when none.
    std::string notice_;
    std::int64_t noticeEnds_ = 0;

    // The refresh (sdl_present.cpp): the window's surface never waits for the display, so its
    // refreshes are kept by the clock.
    RefreshClock clock_;

    // The events (sdl_events.cpp).
    std::deque<ScreenEvent> events_;
    bool listening_ = false;
};

} // namespace platform
