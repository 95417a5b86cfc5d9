// The screen on a Wayland compositor, of our own on libwayland-client: the one class behind
// Screen, its concerns each in a file of its own. wayland_screen.cpp connects, learns the
// compositor's globals and outputs, and runs the events; wayland_window.cpp is the xdg-shell
// toplevel, full-screen or a window; wayland_input.cpp the keyboard (through libxkbcommon's
// keymap) and the pointer; wayland_present.cpp the pictures, drawn by the SDL screen's own
// window drawing into wl_shm buffers and paced by the compositor's frame callbacks;
// wayland_box.cpp the failure box. Private to platform/wayland: the program reaches it only
// through MakeProgramScreen.
//
// The compositor's listeners never draw: they note what changed, and the event loop draws once
// they are done, so that no drawing waits for events from inside an event.
//
// Limitations: one window; the compositor draws its frame, if any (one that leaves the frame to
// its clients, as Weston does, shows the window without one); no key repeats; the pointer is
// hidden over the whole window while the program hides it, bars and all, as the SDL screen hides
// it; integer output scales only.
//
// Dependencies: wayland-client, wayland-cursor, xdg-shell (generated),
// libxkbcommon; SDL2's surfaces only (no video); platform/sdl's window drawing, hot keys, virtual
// keys, screenshots, monitor choice and the failure box's picture.
#pragma once

#include "platform/screen/screen.h"
#include "platform/sdl/box/box_input.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/window_drawing.h"
#include "platform/startup/command_line.h"
#include "platform/wayland/key_translation.h"
#include "platform/wayland/shm_buffer.h"
#include "platform/wayland/surface_size.h"
#include "platform/wayland/toplevel_state.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct wl_cursor_theme;

namespace platform {

struct BoxTexts;

// Gives a compositor's or the keymap library's object back through its own function and
// forgets it; nothing for one never made.
template <typename Object>
void GiveBack(Object*& object, void (*giveBack)(Object*))
{
    if (object != nullptr) {
        giveBack(object);
        object = nullptr;
    }
}

class WaylandScreen final : public Screen {
public:
    // On the compositor WAYLAND_DISPLAY names; given why there is none, a screen that shows
    // nothing and says so, as the SDL screen does.
    WaylandScreen(const ProgramOptions& options, const std::string& noDisplay);
    ~WaylandScreen() override;
    WaylandScreen(const WaylandScreen&) = delete;
    WaylandScreen& operator=(const WaylandScreen&) = delete;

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
    friend struct ScreenListeners;
    friend struct WindowListeners;
    friend struct InputListeners;
    friend struct PresentListeners;
    struct Box;

    struct Output {
        wl_output* output = nullptr;
        std::uint32_t name = 0;
        OutputDescription description;
        OutputDescription pending; // until its done event
    };

    // wayland_screen.cpp
    // Reads and dispatches the compositor's events, waiting at most timeoutMilliseconds for them
    // (-1: as long as it takes; 0: not at all), and wakes for signals and screenshots. False
    // when the wait ran out with nothing read.
    bool ReadEvents(int timeoutMilliseconds);
    // ReadEvents, and then what the listeners left to do: a close request for a signal,
    // screenshots' outcomes, the notice's end, and drawing.
    void Pump(int timeoutMilliseconds);
    // The connection is gone: one line, and the program ends with exit code 1.
    [[noreturn]] void Lost();
    void ListenForSignals();
    // What a terminating signal does once the screen listens: a close request, on the signals'
    // own thread, which wakes the event loop.
    static void RequestClose();
    static std::atomic<bool> closeRequested;
    void Queue(ScreenEvent event) { events_.push_back(event); }
    void QueueChange(std::optional<ScreenEventType> type);
    void QueuePointerMoved();
    // The output --display named, the one the window is on, or the first.
    const Output* OutputOf(const wl_output* output) const;
    const Output* WindowOutput() const;

    // wayland_window.cpp
    void ConfigureToplevel(std::int32_t width, std::int32_t height, const wl_array* states);
    void ConfigureSurface(std::uint32_t serial);
    void ToggleFullScreen();
    void AskForFullScreen();
    // The window's logical size and its scale now, and its buffer's size.
    void WindowSize(int& width, int& height, int& scale) const;
    BufferSize CurrentBuffer() const;
    // Commits the window's surface as it stands, which acknowledges the last configure.
    void CommitWindow();
    // Tells the compositor that nothing under the window's surface shows through it, for a
    // buffer of that size, if it has not been told for that size already.
    void SetOpaque(const BufferSize& size);

    // wayland_input.cpp
    void SeatCapabilities(std::uint32_t capabilities);
    void Keymap(std::uint32_t format, int file, std::uint32_t size);
    void Key(std::uint32_t key, std::uint32_t state);
    void Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    void PointerEntered(std::uint32_t serial, wl_fixed_t x, wl_fixed_t y);
    void PointerMoved(wl_fixed_t x, wl_fixed_t y);
    void HidePointer();
    // The desktop's pointer over the window, from the cursor theme; false where there is none.
    bool ShowPointer();
    void ReleaseInput();

    // wayland_box.cpp: the failure box over the window, while it is up (box_ is set), takes the
    // input instead of the program.
    bool RunFailureBox(const BoxTexts& texts, std::string& error);
    void TakeBoxEvent(BoxEvent event);
    bool DrawBox(ButtonLook look, std::string& error);

    // wayland_present.cpp
    void SaveScreenshot();
    void CollectScreenshots();
    void FinishScreenshots();
    bool NoticeExpired();
    // Draws the last picture (black where there is none) into a free buffer and commits it;
    // paced, the commit asks for the frame callback that says the picture was taken. Without a
    // free buffer, it is drawn once one comes back.
    void DrawPicture(bool wholeWindow, bool paced);
    ShmBuffer* FreeBuffer(const BufferSize& size);
    void FrameDone();
    void ReportDrawFailure(const std::string& reason);
    void ForgetPicture();
    void DropBuffers();

    // The connection (wayland_screen.cpp).
    std::string noDisplay_; // empty while there is a compositor to show things on
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    std::uint32_t compositorVersion_ = 0;
    wl_shm* shm_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::uint32_t seatName_ = 0;
    std::vector<std::unique_ptr<Output>> outputs_;
    // Woken by the signals' thread and the screenshots' writer.
    int wakeFile_ = -1;
    bool listening_ = false;
    std::deque<ScreenEvent> events_;

    // The window (wayland_window.cpp).
    bool windowed_ = false;
    bool vsync_ = true;
    std::optional<int> requestedOutput_;
    int chosenOutput_ = 0;
    int desktopWidth_ = 0;
    int desktopHeight_ = 0;
    // The window's surface, as large as the window, bars and all (surface_size.h says why).
    wl_surface* surface_ = nullptr;
    // The size the opaque region was last set for, and whether the window owes the compositor a
    // commit (a configure to acknowledge).
    BufferSize opaqueSize_;
    bool windowCommitOwed_ = false;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wl_output* enteredOutput_ = nullptr;
    // Shown: the window appears with its first buffer, which it is still owed.
    bool mapped_ = false;
    bool firstBufferOwed_ = false;
    bool configured_ = false;
    bool fullScreen_ = false;
    // The size the window asked for when not full-screen, logical; what the last configure gave.
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;
    int configuredWidth_ = 0;
    int configuredHeight_ = 0;
    // What the toplevel's configure said, until the surface's configure applies it.
    int pendingWidth_ = 0;
    int pendingHeight_ = 0;
    bool pendingActivated_ = false;
    bool pendingFullScreen_ = false;
    ToplevelState state_;

    // Input (wayland_input.cpp).
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;
    bool cursorVisible_ = true;
    bool pointerInside_ = false;
    std::uint32_t pointerSerial_ = 0;
    // Where the pointer is over the window, logical.
    double pointerX_ = 0;
    double pointerY_ = 0;
    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;

    // The failure box (wayland_box.cpp), while it is up.
    Box* box_ = nullptr;

    // The pictures (wayland_present.cpp).
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    WindowDrawing drawing_;
    ScreenPicture shown_;
    std::string drawFailure_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    wl_callback* frame_ = nullptr;
    // A drawing is owed: the window's size or scale changed, or a picture found no free buffer.
    bool redraw_ = false;
    bool redrawWhole_ = false;
    bool redrawPaced_ = false;
    std::optional<ScreenshotWriter> screenshots_;
    int shotsPending_ = 0;
    std::string notice_;
    std::int64_t noticeEnds_ = 0;
    // The notice as the last drawing drew it.
    std::string drawnNotice_;
};

} // namespace platform
