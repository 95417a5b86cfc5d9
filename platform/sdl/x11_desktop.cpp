#include "platform/sdl/x11_desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// A window named by a window's _NET_SUPPORTING_WM_CHECK; 0 when it names none.
::Window SupportingWindow(Display* display, ::Window window, Atom check)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

// An SDL window's X connection, X window and the root of its screen; nothing for a window that
// is not an X window.
struct XWindowOf {
    Display* display;
    ::Window window;
    ::Window root;
};

std::optional<XWindowOf> FindXWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
        return std::nullopt;
    }
    return XWindowOf{info.info.x11.display, info.info.x11.window, attributes.root};
}

} // namespace

std::optional<XScreens> QueryXScreens()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    XScreens screens;
    screens.count = ScreenCount(display);
    screens.defaultScreen = DefaultScreen(display);
    screens.defaultDepth = DefaultDepth(display, screens.defaultScreen);
    for (int screen = 0; screen < screens.count && !screens.pointerScreen; ++screen) {
        ::Window root = 0;
        ::Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int x = 0;
        int y = 0;
        unsigned int buttons = 0;
        // True only for the root of the screen the pointer is on.
        if (XQueryPointer(display, RootWindow(display, screen), &root, &child, &rootX, &rootY, &x, &y,
                          &buttons) == True) {
            screens.pointerScreen = screen;
        }
    }
    XCloseDisplay(display);
    return screens;
}

bool IsXWindowWithoutWindowManager(SDL_Window* window)
{
    const std::optional<XWindowOf> x = FindXWindow(window);
    if (!x) {
        return false;
    }
    Display* display = x->display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // The root names the window manager's own window, which names itself while it runs; a
    // window manager that has ended may leave the root's property naming a window that is gone,
    // which X answers with an error, ignored here rather than ending the program.
    XSync(display, False);
    const auto previous = XSetErrorHandler(IgnoreError);
    const ::Window named = SupportingWindow(display, x->root, check);
    const bool answers = named != 0 && SupportingWindow(display, named, check) == named;
    XSync(display, False);
    XSetErrorHandler(previous);
    return !answers;
}

bool RequestXFullScreen(SDL_Window* window, bool fullScreen)
{
    const std::optional<XWindowOf> x = FindXWindow(window);
    if (!x) {
        return false;
    }
    Display* display = x->display;
    constexpr long Remove = 0;
    constexpr long Add = 1;
    constexpr long NormalApplication = 1; // the request's source
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = x->window;
    request.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = fullScreen ? Add : Remove;
    request.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    request.xclient.data.l[3] = NormalApplication;
    XSendEvent(display, x->root, False, SubstructureNotifyMask | SubstructureRedirectMask, &request);
    XFlush(display);
    return true;
}

} // namespace platform
