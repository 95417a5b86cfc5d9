// The one seam between the platform stand-in and whatever shows its pictures. platform/
// implements the Windows services on top of a Screen; platform/memory and platform/sdl each
// provide one. Only those two know what kind of screen they are.
#pragma once

#include "platform/screen/pixel_view.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class ScreenEventType {
    Activate,     // the program's window became the active one
    Deactivate,   // another program's window did
    KeyDown,      // a key was pressed; virtualKey holds its virtual-key code
    PointerMoved, // the pointer moved over the window
    CloseRequest, // the user or the system asked the window to close
    LoseSurfaces, // the display took its surface memory away (tests; mode changes)
};

struct ScreenEvent {
    ScreenEventType type;
    unsigned virtualKey = 0;
};

// A picture the screen is asked to show. The pixels stay valid until the next Present or
// until the display mode is given back, so a screen may keep the pointer instead of copying.
using ScreenPicture = PixelView<const std::uint16_t>;

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string textBytes;    // exactly as the program passed them, in code page 936
    std::string captionBytes; // likewise; empty for an empty caption
    std::string text;         // the same texts converted to UTF-8
    std::string caption;
    UINT type = 0;
};

// The display and GDI operations a screen may make fail, for tests of the failure paths.
enum class Operation {
    DirectDrawCreate,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateSurface,
    GetAttachedSurface,
    GetPixelFormat,
    GetSurfaceDesc,
    Blt,
    BltFast,
    Lock,
    Unlock,
    GetDC,
    ReleaseDC,
    Flip,
    Restore,
    Release,
    CreateCompatibleDC,
};

enum class SurfaceRole { None, Primary, BackBuffer, OffScreen };

struct OperationCall {
    Operation operation;
    SurfaceRole role = SurfaceRole::None;
    int surfaceId = 0; // numbered from 1 in creation order; 0 when no surface is involved
};

class Screen {
public:
    virtual ~Screen() = default;

    // The desktop the program's full-screen window covers, in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // The program's one top-level window. OpenWindow returns false when the screen cannot
    // show one, and says why on standard error.
    virtual bool OpenWindow(int width, int height) = 0;
    virtual void ShowWindow(bool visible) = 0;
    virtual void CloseWindow() = 0;
    virtual void SetCursorVisible(bool visible) = 0;

    // Events in the order they happened. WaitEvent blocks, using no processor time, until an
    // event can be polled.
    virtual bool PollEvent(ScreenEvent& event) = 0;
    virtual void WaitEvent() = 0;

    // Shows a modal box and returns the button that dismissed it (IDOK, ...).
    virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;

    // Takes the display into a mode and picks its 16-bit layout; false if it cannot.
    virtual bool SetDisplayMode(int width, int height, int bitsPerPixel, ScreenFormat& format) = 0;
    virtual void RestoreDisplayMode() = 0;
    // Hands the display the next picture. The display takes it at its next refresh (vertical
    // blank); until then the flip that handed it over is pending, and the program writes neither
    // this picture nor the one before it, which the display may still be reading.
    virtual void Present(const ScreenPicture& picture) = 0;
    // Whether the picture last handed to Present has been taken, so that the display reads the
    // one before it no more.
    virtual bool PictureTaken() = 0;
    // Blocks, using no processor time, until the picture last handed over has been taken: at
    // most until the display's next refresh, however many events arrive meanwhile, and not at
    // all once the display mode has been given back.
    virtual void WaitUntilPictureTaken() = 0;

    // The row pitch in bytes for a surface of this width; a screen may pad rows.
    virtual std::ptrdiff_t RowPitch(int width, SurfaceRole role);
    // Milliseconds from a monotonic clock; wraps after 2^32.
    virtual std::uint32_t Milliseconds();
    // One text written to the debugger output channel.
    virtual void DebugOutput(const char* text);
    // Called before each operation it names; a result other than S_OK makes it fail with it.
    virtual HRESULT BeforeOperation(const OperationCall& call);
};

// The screen the platform services run on, not owned. Installing a screen first tells the
// listener, so that whatever belonged to the screen before (the window manager's classes,
// window and activation, the queued messages) is forgotten and each run starts afresh.
Screen* CurrentScreen();
void InstallScreen(Screen* screen);

// Who hears that a screen is about to be installed: the window manager, which ConnectServices
// names, so the seam needs nothing of the services above it. Null for nobody.
using ScreenChangeListener = void (*)();
void ListenForScreenChange(ScreenChangeListener listener);

// Defined by the services above the seam (platform/ddraw), which every program links: names
// each service as the listener of the one below it, the window manager of the screen and
// DirectDraw of the window manager. Whoever installs a screen calls it first, once or again:
// the start-up, the headless tools, the benchmarks, the tests' harness and the fuzzer.
void ConnectServices();

// Milliseconds from a monotonic clock, wrapping after 2^32: what a screen's clock gives unless
// the screen keeps one of its own, and the clock while no screen is installed.
std::uint32_t MonotonicMilliseconds();

// Asks the installed screen before an operation; a result other than S_OK is the operation's
// failure. With no screen installed nothing fails.
HRESULT AnnounceOperation(Operation operation, SurfaceRole role = SurfaceRole::None, int surfaceId = 0);

struct ProgramOptions;

// Defined by the screen library that the program links: the screen the program runs on, made
// for what the command line asked of it.
std::unique_ptr<Screen> MakeProgramScreen(const ProgramOptions& options);

} // namespace platform
