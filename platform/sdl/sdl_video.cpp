// The display: SDL's video started on the display server the environment names, the monitor
// the program covers, and the renderer its window draws with. The program's full-screen window
// covers exactly one monitor: the one --display names, else the one holding the pointer, else
// the primary; its size is the desktop the program is told of. Where OpenGL itself is drawn on
// the processor (no graphics hardware, as under Xvfb), SDL's software renderer draws instead,
// straight into the window: a fraction of the processor time.
//
// Limitations: with no display to show anything on (no X11 or Wayland display, or only SDL's
// invisible video drivers), or no monitor --display names, no window opens, and message boxes
// go to standard error alone. Only an X server of this machine is looked for before SDL tries
// it; another host's display only the X library can try.
//
// Dependencies: SDL2 (video, renderer, OpenGL's renderer name); POSIX sockets;
// platform/core's diagnostics; platform/sdl's monitor choice.
#include "platform/core/diagnostics.h"
#include "platform/sdl/monitors.h"
#include "platform/sdl/sdl_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>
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

} // namespace

void Report(const char* format, ...)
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

bool Unset(const char* variable)
{
    const char* value = std::getenv(variable);
    return value == nullptr || value[0] == '\0';
}

// The renderers that draw with OpenGL: their swap interval says whether presenting really
// waits for the display, where SDL would otherwise pretend to by sleeping a whole millisecond
// count.
bool DrawsWithOpenGl(const char* renderer)
{
    return std::strncmp(renderer, "opengl", 6) == 0;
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

SdlScreen::SdlScreen(const ProgramOptions& options)
    : windowed_(options.windowed), displayNamed_(options.display.has_value()), waitForDisplay_(options.vsync)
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
    const XScreenConnection xScreen = ConnectToChosenXScreen(options.display);
    if (!xScreen.error.empty()) {
        noDisplay_ = xScreen.error;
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
    const DisplayChoice choice = ChooseProgramDisplay(xScreen.connected ? std::nullopt : options.display);
    if (!choice.error.empty()) {
        noDisplay_ = choice.error;
        return;
    }
    display_ = choice.display;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display_, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
        noDisplay_ = std::string("the size of monitor ") + std::to_string(display_) + " is unknown (" +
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

std::unique_ptr<Screen> MakeProgramScreen(const ProgramOptions& options)
{
    return std::make_unique<SdlScreen>(options);
}

} // namespace platform
