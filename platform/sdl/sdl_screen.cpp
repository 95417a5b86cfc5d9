// The real screen, on SDL2. The program's full-screen window covers exactly one monitor: the
// one --display names, else the one holding the pointer, else the primary; its size is the
// desktop the program is told of. SDL's desktop full-screen shows it, which changes no display
// mode. With --windowed that same window is shown instead as a resizable, decorated window
// titled "Lumiblend", twice the picture's size or the largest whole multiple that fits the
// monitor's work area. Alt+Enter and F11 switch between the two at run time: only the window
// changes, so the textures, the program's surfaces and the fade go on. PrintScreen and F12
// write the picture last handed over, 640x480, as a PNG (platform/sdl/screenshot). The pictures
// the program flips are widened from 16 to 32 bits here, scaled by SDL to the largest size that
// keeps their aspect (afresh whenever the window's size changes), and centred on black. Focus,
// keys, pointer motion and close requests (from the window manager, SIGINT and SIGTERM) become
// screen events; waiting for one sleeps in SDL's event wait. The pointer is hidden or shown as
// the program asks, in a window too: over the picture it is hidden, over the frame it shows.
//
// Pictures are taken at the display's refresh (its mode's rate; 60 Hz where it reports none).
// Where the renderer really synchronises with the display, presenting waits for its vertical
// blank, so nothing tears, and the picture is taken when presenting returns. Elsewhere (SDL's
// software renderer, or an OpenGL that has no swap interval, as under Xvfb) the screen keeps
// the refresh by the clock: a picture presented is taken at the next refresh time, and waiting
// for it sleeps until then. Asked not to wait for the display, the screen takes every picture
// at once and presents each as soon as it is handed over. Where OpenGL itself is drawn on the
// processor (no graphics hardware, as under Xvfb), SDL's software renderer draws instead,
// straight into the window: a fraction of the processor time.
//
// Limitations: one window. The display mode is never really changed: any mode is shown by
// scaling, always in the 5-6-5 layout. The refresh rate is the one of the monitor the window
// opened on. Without a renderer that synchronises, or without waiting for the display, a
// picture may tear. Only keys that have a virtual-key code of their own reach the program, and
// none pressed with Alt (the platform reports those as system keys); Alt+Enter, F11,
// PrintScreen and F12 never do. On X11 a full-screen window maps covering its monitor and asks
// for full-screen at its first focus (a window manager may put a window that maps full-screen
// on another monitor); under Weston's X window manager, which takes a window at 0,0 for one
// that asks for no place, the monitor at 0,0 is had only with the pointer on it (on Wayland
// itself any monitor is). Message boxes have an OK button only. With no display to show
// anything on (no X11 or Wayland display, or only SDL's invisible video drivers), or no monitor
// --display names, no window opens, and message boxes go to standard error alone.
//
// Dependencies: SDL2 (video, events, renderer, message boxes); platform/core's Screen and the
// command line's options; platform/sdl's monitor choice, hot keys, screenshots, conversion,
// scaling and failure box.
#include "platform/core/command_line.h"
#include "platform/core/diagnostics.h"
#include "platform/core/screen.h"
#include "platform/sdl/convert.h"
#include "platform/sdl/failure_box.h"
#include "platform/sdl/hot_keys.h"
#include "platform/sdl/monitors.h"
#include "platform/sdl/scaling.h"
#include "platform/sdl/screenshot.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// Drivers that SDL falls back to when nothing can be shown: a window on them is never seen.
bool ShowsNothing(const char* driver)
{
    for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
        if (std::strcmp(driver, invisible) == 0) {
            return true;
        }
    }
    return false;
}

bool Unset(const char* variable)
{
    const char* value = std::getenv(variable);
    return value == nullptr || value[0] == '\0';
}

// Why SDL fell back to a driver that shows nothing although a display is named: it tries the
// X server and the Wayland compositor first, so neither of those named could be reached.
std::string UnreachableDisplays()
{
    std::string reason;
    if (!Unset("DISPLAY")) {
        reason = std::string("cannot connect to the X server at DISPLAY=") + std::getenv("DISPLAY");
    }
    if (!Unset("WAYLAND_DISPLAY")) {
        reason += reason.empty() ? "cannot connect to" : ", nor to";
        reason += std::string(" the Wayland compositor at WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY");
    }
    return reason;
}

// Whether an X server listens at a display of this machine such as ":1" or "unix:1.0": its
// socket, in the abstract namespace or as a file, takes a connection. Any other form (a host's
// display) only the X library can try, so it is taken to answer.
bool LocalXServerAnswers(std::string_view display)
{
    if (display.starts_with("unix:")) {
        display.remove_prefix(4);
    }
    if (!display.starts_with(':')) {
        return true;
    }
    display.remove_prefix(1);
    const std::string_view number = display.substr(0, display.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        return true;
    }
    const std::string path = "/tmp/.X11-unix/X" + std::string(number);
    for (const bool abstract : {true, false}) {
        const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0) {
            return true;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const bool answered = connect(connection, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        close(connection);
        if (answered) {
            return true;
        }
    }
    return false;
}

// ReportProblem's line, from a printf format.
[[gnu::format(printf, 1, 2)]] void Report(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    ReportProblem(text);
}

// The virtual-key code of a key, or 0 for a key that has none of its own here.
unsigned VirtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + static_cast<unsigned>(key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + static_cast<unsigned>(key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return VK_F1 + static_cast<unsigned>(key - SDLK_F1);
    }
    if (key >= SDLK_F13 && key <= SDLK_F24) {
        return VK_F1 + 12 + static_cast<unsigned>(key - SDLK_F13);
    }
    switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    default: return 0;
    }
}

// Nanoseconds on the monotonic clock, as clock_nanosleep's deadlines count them.
std::int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The renderers that draw with OpenGL: their swap interval says whether presenting really
// waits for the display, where SDL would otherwise pretend to by sleeping a whole millisecond
// count.
bool DrawsWithOpenGl(const char* renderer)
{
    return std::strncmp(renderer, "opengl", 6) == 0;
}

// Whether the renderer's OpenGL is a rasteriser on the processor (Mesa's llvmpipe, softpipe or
// swrast, as under Xvfb or in a virtual machine). Drawing through one costs several cores at
// the display's rate; SDL's own software renderer, drawing straight into the window, costs a
// fraction of one.
bool DrawsOnTheProcessor(const char* renderer)
{
    if (!DrawsWithOpenGl(renderer)) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned RendererName = 0x1F01; // GL_RENDERER
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(RendererName) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (text.find(software) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The window's renderer, made without SDL_RENDERER_PRESENTVSYNC: where the renderer cannot
// synchronise, SDL would sleep in whole milliseconds instead (16 ms at 60 Hz), off the display's
// rate. Where SDL's choice draws on the processor through OpenGL, its software renderer on the
// window's own surface does the same work without OpenGL's extra texture; SDL's choice stays
// when that cannot be had, or when the user names a driver in SDL_RENDER_DRIVER.
SDL_Renderer* MakeRenderer(SDL_Window* window)
{
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    SDL_RendererInfo info;
    if (renderer == nullptr || !Unset("SDL_RENDER_DRIVER") || SDL_GetRendererInfo(renderer, &info) != 0 ||
        !DrawsOnTheProcessor(info.name)) {
        return renderer;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_DestroyRenderer(renderer);
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer != nullptr ? renderer : SDL_CreateRenderer(window, -1, 0);
}

// Presents after a mode is set until it is clear whether presenting really waits.
constexpr int PresentsToTrustTheDriver = 30;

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
    void Take(const SDL_Event& event);
    void ToggleFullScreen();
    void SaveScreenshot();
    void Queue(ScreenEvent event) { events_.push_back(event); }
    void QueuePointerMoved();
    void Draw();
    void Rescale(int outputWidth, int outputHeight);
    void DestroyTextures();

    bool videoStarted_ = false;
    // Empty while there is a display to show things on; otherwise why there is none.
    std::string noDisplay_;
    // The monitor the window goes on, and its size: the desktop the program covers.
    int display_ = 0;
    int desktopWidth_ = 0;
    int desktopHeight_ = 0;
    // A window of the desktop's size is shown in a window of its own size instead.
    bool windowed_ = false;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    // Whether the window covers its monitor now: SDL's flag says, or it is to at its first
    // focus. While it does, where it was as a window (unknown for one that started full-screen).
    bool FullScreen() const
    {
        return fullScreenOnFocus_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    }
    bool fullScreenOnFocus_ = false;
    bool windowedPlaceKnown_ = false;
    SDL_Rect windowedPlace_{};
    // The last picture, widened, at the mode's size; and its enlarged copy for the filter.
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* prescaled_ = nullptr;
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    PictureScaling scaling_;
    // The picture last handed over, at most the mode's size, valid until the next one or until
    // the mode is given back: what the texture holds, and what a screenshot writes. No pixels
    // while there is none.
    ScreenPicture shown_;

    // Whether pictures are taken at the display's refresh at all; whether the renderer's
    // presenting waits for it. Otherwise the refreshes are kept by the clock: they fall every
    // refreshNanoseconds_ from firstRefresh_, and the picture last presented is taken at
    // pictureTakenAt_ (0 once it has been).
    bool waitForDisplay_ = true;
    bool presentWaits_ = false;
    std::int64_t refreshNanoseconds_ = 1'000'000'000 / 60;
    std::int64_t firstRefresh_ = 0;
    std::int64_t pictureTakenAt_ = 0;
    // While presenting is trusted to wait: the presents counted since the mode was set, and
    // when the first of them was.
    int presentsCounted_ = 0;
    std::int64_t firstCountedPresent_ = 0;

    std::deque<ScreenEvent> events_;
};

SdlScreen::SdlScreen(const ProgramOptions& options)
    : windowed_(options.windowed), waitForDisplay_(options.vsync)
{
    // A full-screen SDL window minimises itself when it loses focus; the program's window
    // stays where it is, as a DirectDraw program's does.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // With no display server named, SDL could only fall back to a driver that shows nothing,
    // and its Wayland probe would complain on standard error first. A driver the user names
    // in SDL_VIDEODRIVER is still tried.
    if (Unset("SDL_VIDEODRIVER") && Unset("DISPLAY") && Unset("WAYLAND_DISPLAY")) {
        noDisplay_ = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
        return;
    }
    // With only an X display named, the X server is tried and then a driver that shows
    // nothing: SDL would otherwise probe for a Wayland compositor in between, which complains
    // on standard error, when all there is to say is that the X server is not there.
    const bool onlyX11 = Unset("SDL_VIDEODRIVER") && Unset("WAYLAND_DISPLAY");
    if (onlyX11 && !LocalXServerAnswers(std::getenv("DISPLAY"))) {
        noDisplay_ = UnreachableDisplays();
        return;
    }
    if (onlyX11) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,offscreen");
    }
    // Video starts the event subsystem too, which turns SIGINT and SIGTERM into SDL_QUIT.
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (onlyX11) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
    }
    if (started != 0) {
        noDisplay_ = std::string("SDL could not start its video (") + SDL_GetError() + ")";
        return;
    }
    videoStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (ShowsNothing(driver)) {
        noDisplay_ = Unset("SDL_VIDEODRIVER")
                         ? UnreachableDisplays()
                         : std::string("no display (SDL's video driver \"") + driver + "\" shows nothing)";
        return;
    }
    // One monitor, never the whole desktop: a window covering two would split the picture at
    // their seam.
    const DisplayChoice choice = ChooseProgramDisplay(options.display);
    if (!choice.error.empty()) {
        noDisplay_ = choice.error;
        return;
    }
    display_ = choice.display;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display_, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
        noDisplay_ = std::string("the size of display ") + std::to_string(display_) + " is unknown (" +
                     SDL_GetError() + ")";
        return;
    }
    desktopWidth_ = bounds.w;
    desktopHeight_ = bounds.h;
}

SdlScreen::~SdlScreen()
{
    CloseWindow();
    SDL_Quit();
}

bool SdlScreen::OpenWindow(int width, int height)
{
    if (!noDisplay_.empty()) {
        Report("cannot open a window: %s", noDisplay_.c_str());
        return false;
    }
    if (window_ != nullptr) {
        Report("cannot open a second window");
        return false;
    }
    // Hidden until shown, as a window without WS_VISIBLE is. A window of the desktop's size
    // covers its monitor in SDL's desktop full-screen, which changes no display mode; with
    // --windowed it is a window the user can move and resize instead. Any other size is the
    // borderless window the program asked for.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    const bool coversDesktop = width == desktopWidth_ && height == desktopHeight_;
    const bool fullScreen = coversDesktop && !windowed_;
    windowedPlaceKnown_ = !fullScreen;
    if (coversDesktop && windowed_) {
        const WindowSize size = ChooseProgramWindowSize(display_, PictureWidth, PictureHeight);
        width = size.width;
        height = size.height;
        flags |= SDL_WINDOW_RESIZABLE;
    } else {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    // An X window manager may put a window that maps full-screen where it likes (Weston's goes
    // on the monitor with the pointer); one that maps covering its monitor, and is made
    // full-screen once the window manager has it in hand, stays there. Its first focus says
    // so, and the program shows nothing before that. On Wayland SDL names the monitor in
    // asking for full-screen.
    fullScreenOnFocus_ = fullScreen && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    if (fullScreen && !fullScreenOnFocus_) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(display_),
                               SDL_WINDOWPOS_CENTERED_DISPLAY(display_), width, height, flags);
    if (window_ == nullptr) {
        Report("cannot open a window: %s", SDL_GetError());
        return false;
    }
    renderer_ = MakeRenderer(window_);
    if (renderer_ == nullptr) {
        Report("cannot draw in the window: %s", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    const int refreshRate =
        display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
            ? mode.refresh_rate
            : 60;
    refreshNanoseconds_ = 1'000'000'000 / refreshRate;
    presentWaits_ = false;
    SDL_RendererInfo info;
    if (waitForDisplay_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
        SDL_RenderSetVSync(renderer_, 1) == 0) {
        // SDL reports the flag for a synchronisation it only simulates; for OpenGL the swap
        // interval tells, and the software renderer never has one.
        presentWaits_ = DrawsWithOpenGl(info.name) ? SDL_GL_GetSwapInterval() != 0
                                                   : std::strcmp(info.name, "software") != 0;
        if (!presentWaits_) {
            SDL_RenderSetVSync(renderer_, 0);
        }
    }
    return true;
}

void SdlScreen::ShowWindow(bool visible)
{
    if (window_ == nullptr) {
        return;
    }
    if (visible) {
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        Draw();
    } else {
        SDL_HideWindow(window_);
    }
}

void SdlScreen::CloseWindow()
{
    DestroyTextures();
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

void SdlScreen::SetCursorVisible(bool visible)
{
    if (videoStarted_) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void SdlScreen::Take(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // The window manager's close request (SDL_WINDOWEVENT_CLOSE on the only window is
        // followed by this), SIGINT and SIGTERM all arrive here, each once.
        Queue({ScreenEventType::CloseRequest});
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        switch (KeyActionOf(key, event.key.repeat != 0)) {
        case KeyAction::PassOn: break;
        case KeyAction::Ignore: return;
        case KeyAction::ToggleFullScreen: ToggleFullScreen(); return;
        case KeyAction::TakeScreenshot: SaveScreenshot(); return;
        }
        const unsigned virtualKey = VirtualKeyOf(key.sym);
        if (virtualKey != 0 && (key.mod & KMOD_ALT) == 0) {
            Queue({ScreenEventType::KeyDown, virtualKey});
        }
        break;
    }
    case SDL_MOUSEMOTION: QueuePointerMoved(); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_ENTER:
            // A window shown under the pointer has it over it without any motion.
            QueuePointerMoved();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (fullScreenOnFocus_ && window_ != nullptr) {
                fullScreenOnFocus_ = false;
                if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
                    Report("cannot make the window full-screen: %s", SDL_GetError());
                }
            }
            Queue({ScreenEventType::Activate});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Queue({ScreenEventType::Deactivate}); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window's pixels were lost, or it has another size: show the last picture
            // again (or black), scaled afresh, even while the fade is paused.
            if (renderer_ != nullptr) {
                Draw();
            }
            break;
        default: break;
        }
        break;
    default: break;
    }
}

void SdlScreen::ToggleFullScreen()
{
    if (window_ == nullptr) {
        return;
    }
    // Only the window changes: the mode, the textures and the program's surfaces stay as they
    // are, so the fade goes on through it.
    if (!FullScreen()) {
        SDL_GetWindowPosition(window_, &windowedPlace_.x, &windowedPlace_.y);
        SDL_GetWindowSize(window_, &windowedPlace_.w, &windowedPlace_.h);
        windowedPlaceKnown_ = true;
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Report("cannot make the window full-screen: %s", SDL_GetError());
        }
        return;
    }
    if (SDL_SetWindowFullscreen(window_, 0) != 0) {
        Report("cannot show the picture in a window: %s", SDL_GetError());
        return;
    }
    if (!windowedPlaceKnown_) {
        // Started full-screen: the window a --windowed start would have, on the monitor it
        // covered, one the user can move and resize.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
        const WindowSize size = ChooseProgramWindowSize(display, PictureWidth, PictureHeight);
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(display, &bounds);
        windowedPlace_ = {bounds.x + (bounds.w - size.width) / 2, bounds.y + (bounds.h - size.height) / 2,
                          size.width, size.height};
        windowedPlaceKnown_ = true;
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, SDL_TRUE);
    }
    SDL_SetWindowSize(window_, windowedPlace_.w, windowedPlace_.h);
    SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
}

void SdlScreen::SaveScreenshot()
{
    const ScreenshotResult result = TakeScreenshot(shown_);
    if (result.written) {
        Report("screenshot written to %s", result.path.c_str());
    } else {
        Report("cannot take a screenshot: %s", result.error.c_str());
    }
}

void SdlScreen::QueuePointerMoved()
{
    // A burst of motion asks the same question many times; one answer does.
    if (events_.empty() || events_.back().type != ScreenEventType::PointerMoved) {
        Queue({ScreenEventType::PointerMoved});
    }
}

bool SdlScreen::PollEvent(ScreenEvent& event)
{
    if (events_.empty() && videoStarted_) {
        // One look at the system per poll: the loop polls between every two frames.
        SDL_PumpEvents();
        SDL_Event sdlEvent;
        while (SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            Take(sdlEvent);
        }
    }
    if (events_.empty()) {
        return false;
    }
    event = events_.front();
    events_.pop_front();
    return true;
}

void SdlScreen::WaitEvent()
{
    if (!videoStarted_) {
        return;
    }
    // Events the program does not hear of (exposure, key releases) are dealt with and the
    // wait goes on, so the caller wakes only when there is something to poll.
    while (events_.empty()) {
        SDL_Event sdlEvent;
        if (SDL_WaitEvent(&sdlEvent) == 0) {
            Report("waiting for events failed: %s", SDL_GetError());
            return;
        }
        Take(sdlEvent);
    }
}

int SdlScreen::ShowMessageBox(const MessageBoxRequest& request)
{
    // Standard error always has the text: it reaches a user without a display, and logs.
    if (request.caption.empty()) {
        Report("%s", request.text.c_str());
    } else {
        Report("%s: %s", request.caption.c_str(), request.text.c_str());
    }
    // The box needs the program's window: it is drawn inside it.
    if (window_ != nullptr && renderer_ != nullptr) {
        std::string error;
        if (!RunFailureBox(window_, renderer_, request.caption, request.text, request.type == MB_ICONERROR,
                           error)) {
            Report("cannot show the message box: %s", error.c_str());
        }
        Draw();
    }
    return IDOK;
}

bool SdlScreen::SetDisplayMode(int width, int height, int bitsPerPixel, ScreenFormat& format)
{
    if (renderer_ == nullptr || bitsPerPixel != 16 || width <= 0 || height <= 0) {
        return false;
    }
    DestroyTextures();
    picture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (picture_ == nullptr) {
        Report("cannot show pictures of %dx%d: %s", width, height, SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    modeWidth_ = width;
    modeHeight_ = height;
    outputWidth_ = 0; // the scaling is chosen afresh at the next drawing
    format = ScreenFormat{0xF800, 0x07E0, 0x001F};
    firstRefresh_ = MonotonicNanoseconds();
    pictureTakenAt_ = 0;
    presentsCounted_ = 0;
    return true;
}

void SdlScreen::RestoreDisplayMode()
{
    // A picture given back is read no more: nothing is waited for from here on, and no
    // screenshot can be taken of it.
    DestroyTextures();
    pictureTakenAt_ = 0;
    if (renderer_ != nullptr) {
        Draw();
    }
}

bool SdlScreen::PictureTaken()
{
    if (pictureTakenAt_ != 0 && MonotonicNanoseconds() >= pictureTakenAt_) {
        pictureTakenAt_ = 0;
    }
    return pictureTakenAt_ == 0;
}

void SdlScreen::WaitUntilPictureTaken()
{
    if (pictureTakenAt_ == 0 || picture_ == nullptr) {
        pictureTakenAt_ = 0;
        return;
    }
    // One sleep to the refresh, at most a refresh long, resumed when a signal interrupts it.
    const timespec deadline{static_cast<time_t>(pictureTakenAt_ / 1'000'000'000),
                            static_cast<long>(pictureTakenAt_ % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    pictureTakenAt_ = 0;
}

void SdlScreen::Present(const ScreenPicture& picture)
{
    if (picture_ == nullptr || picture.pixels == nullptr) {
        return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) {
        Report("cannot show the picture: %s", SDL_GetError());
        return;
    }
    shown_ = picture;
    shown_.width = std::min(picture.width, modeWidth_);
    shown_.height = std::min(picture.height, modeHeight_);
    ConvertRgb565ToArgb8888(shown_.pixels, shown_.pitch, static_cast<std::uint32_t*>(pixels), pitch,
                            shown_.width, shown_.height);
    SDL_UnlockTexture(picture_);
    Draw();

    // A renderer that synchronises has waited for the display in presenting; otherwise the
    // picture is taken at the first refresh after now, on the display's cadence.
    const std::int64_t now = MonotonicNanoseconds();
    if (presentWaits_ && ++presentsCounted_ == 1) {
        firstCountedPresent_ = now;
    } else if (presentWaits_ && presentsCounted_ == PresentsToTrustTheDriver) {
        // A driver that takes a swap interval and still presents at once (it is switched off
        // in its settings) would let the pictures go as fast as they are made: by the clock,
        // then. Waiting ones take a refresh each, less the few a driver may queue.
        presentWaits_ = now - firstCountedPresent_ >= (PresentsToTrustTheDriver / 2) * refreshNanoseconds_;
    }
    if (waitForDisplay_ && !presentWaits_) {
        const std::int64_t since = now - firstRefresh_;
        pictureTakenAt_ = firstRefresh_ + (since / refreshNanoseconds_ + 1) * refreshNanoseconds_;
    }
}

void SdlScreen::Draw()
{
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    if (picture_ != nullptr && (outputWidth != outputWidth_ || outputHeight != outputHeight_)) {
        Rescale(outputWidth, outputHeight);
    }
    const bool hasPicture = shown_.pixels != nullptr;
    SDL_Texture* source = picture_;
    if (hasPicture && prescaled_ != nullptr) {
        SDL_SetRenderTarget(renderer_, prescaled_);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        source = prescaled_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (hasPicture) {
        const SDL_Rect place{scaling_.x, scaling_.y, scaling_.width, scaling_.height};
        SDL_RenderCopy(renderer_, source, nullptr, &place);
    }
    SDL_RenderPresent(renderer_);
}

void SdlScreen::Rescale(int outputWidth, int outputHeight)
{
    outputWidth_ = outputWidth;
    outputHeight_ = outputHeight;
    scaling_ = ChooseScaling(outputWidth, outputHeight, modeWidth_, modeHeight_);
    if (prescaled_ != nullptr) {
        SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
    }
    if (!scaling_.integer && scaling_.prescale > 1 && SDL_RenderTargetSupported(renderer_)) {
        // Without it (no render targets, or too large a texture) the picture is filtered
        // straight into place: softer, still the right size.
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       modeWidth_ * scaling_.prescale, modeHeight_ * scaling_.prescale);
    }
    if (prescaled_ != nullptr) {
        SDL_SetTextureBlendMode(prescaled_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    SDL_SetTextureScaleMode(picture_, scaling_.integer || prescaled_ != nullptr ? SDL_ScaleModeNearest
                                                                                : SDL_ScaleModeLinear);
}

void SdlScreen::DestroyTextures()
{
    if (prescaled_ != nullptr) {
        SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
    }
    if (picture_ != nullptr) {
        SDL_DestroyTexture(picture_);
        picture_ = nullptr;
    }
    shown_ = ScreenPicture{};
}

} // namespace

std::unique_ptr<Screen> MakeProgramScreen(const ProgramOptions& options)
{
    return std::make_unique<SdlScreen>(options);
}

} // namespace platform
