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
#include "platform/sdl/monitors.h"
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

// How the window covers its monitor, if it does: the one state full-screen is in, changed only
// by SdlScreen::ChangeCover (sdl_window.cpp).
enum class Cover {
    None,         // a window of its own size
    OnFirstFocus, // mapped covering its monitor, and asking for full-screen at its first focus
    BySdl,        // SDL's desktop full-screen
    ByRequest,    // the X window manager asked for full-screen, without SDL
    ByHand,       // its own place and size, where no window manager answers
};

// What changes the cover: the window's first focus, or the user's Alt+Enter or F11.
enum class CoverStep { FirstFocus, Toggle };

class SdlScreen final : public Screen {
public:
    explicit SdlScreen(const ProgramOptions& options);
    ~SdlScreen() override;
    SdlScreen(const SdlScreen&) = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;

    int Width() const override { return desktop_.width; }
    int Height() const override { return desktop_.height; }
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
    // user names in SDL_VIDEODRIVER; noDisplay says why not. On an X server of several
    // screens, SDL is shown the one holding the requested monitor alone, and true says so.
    bool StartVideoOnNamedDisplay(std::optional<int> requestedMonitor);
    void StartNamedVideoDriver();
    // sdl_events.cpp
    // From the program's first look at its events on, a terminating signal is a close request.
    void ListenForSignals();
    void Take(const SDL_Event& event);
    void Queue(ScreenEvent event) { input_.events.push_back(event); }
    void QueuePointerMoved();
    // The screenshots' outcomes collected, and a notice whose time is up taken away.
    void LookAfterNotices();
    // sdl_window.cpp
    // The cover's every change: to full-screen or back to a window.
    void ChangeCover(CoverStep step);
    // Full-screen on the window's monitor, by the window manager or, with none, by hand.
    void CoverMonitor();
    // Back to the window it was, or to the one a --windowed start would have.
    void UncoverMonitor();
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
    struct Desktop {
        bool videoStarted = false;
        // Empty while there is a display to show things on; otherwise why there is none.
        std::string noDisplay;
        // The monitor the window goes on, and its size: the desktop the program covers.
        int monitor = 0;
        int width = 0;
        int height = 0;
        // Whether --display named the monitor; else, on Wayland, the compositor chooses it.
        bool monitorNamed = false;
    } desktop_;

    // The window (sdl_window.cpp).
    struct Window {
        SDL_Window* handle = nullptr;
        // --windowed: a window of the desktop's size is shown in a window of its own size.
        bool windowed = false;
        // The sizes such a window may have, as --scale shows the picture best.
        WindowSizes sizes = WindowSizes::OfTheAspect;
        Cover cover = Cover::None;
        // While it covers its monitor: where it was as a window, and whether it had a frame
        // (unknown for one that started full-screen).
        std::optional<SDL_Rect> windowedPlace;
        bool windowedBordered = true;
        // Until it is first shown, a --windowed window's size allows for a frame only assumed.
        bool fitToFrame = false;
    } window_;

    // The pictures (sdl_present.cpp).
    struct Presenting {
        Presenting(ScaleMode mode, bool vsync) : drawing(mode), clock(vsync) {}
        // The mode's size while one is set (0 otherwise): pictures are shown at most this large.
        int modeWidth = 0;
        int modeHeight = 0;
        WindowDrawing drawing;
        // The picture last handed over, at most the mode's size, valid until the next one or
        // until the mode is given back: what the window shows, and what a screenshot writes. No
        // pixels while there is none.
        ScreenPicture shown;
        // Why the window could not be drawn, as last reported: one line for a run of failures.
        std::string drawFailure;
        // The window's surface never waits for the display, so its refreshes are kept by the
        // clock.
        RefreshClock clock;
    } present_;

    // Screenshots (sdl_present.cpp): written on a thread of their own, made at the first shot;
    // each outcome wakes the event loop with an event of `event`'s type.
    struct Screenshots {
        std::optional<ScreenshotWriter> writer;
        Uint32 event = 0;
        // Shots taken whose outcome is not collected yet.
        int pending = 0;
        // The notice over the picture, and when it goes on the monotonic clock; empty when none.
        std::string notice;
        std::int64_t noticeEnds = 0;
    } shots_;

    // The events and keys (sdl_events.cpp).
    struct Input {
        std::deque<ScreenEvent> events;
        bool listening = false;
    } input_;
};

} // namespace platform
