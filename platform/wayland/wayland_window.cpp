// The program's window: an xdg-shell toplevel titled "Lumiblend", hidden until shown (a surface
// shows from its first buffer on). A window of the desktop's size is full-screen on the output
// --display names, or without it on the one the compositor chooses; with --windowed, or after
// Alt+Enter or F11, it is a window of the largest size that fits its output, or the size the
// compositor gives it. The compositor's close request is the program's.
//
// Limitations: the compositor places a window; a client cannot. The scale is that of the output
// the window went on last.
//
// Dependencies: wayland-client, xdg-shell; platform/wayland's sizes and toplevel state.
#include "platform/wayland/wayland_screen.h"

#include "platform/sdl/sdl_screen.h"

#include <xdg-shell-client-protocol.h>

#include <cstdint>

namespace platform {

struct WindowListeners {
    static constexpr wl_surface_listener Surface{
        [](void* data, wl_surface*, wl_output* output) {
            auto& screen = *static_cast<WaylandScreen*>(data);
            const BufferSize before = screen.CurrentBuffer();
            screen.enteredOutput_ = output;
            // Another output may have another scale: the window is drawn afresh at its own.
            if (!(screen.CurrentBuffer() == before)) {
                screen.redraw_ = true;
            }
        },
        [](void*, wl_surface*, wl_output*) {},
    };

    static constexpr xdg_surface_listener XdgSurface{
        [](void* data, xdg_surface*, std::uint32_t serial) {
            static_cast<WaylandScreen*>(data)->ConfigureSurface(serial);
        },
    };

    static constexpr xdg_toplevel_listener Toplevel{
        [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
            static_cast<WaylandScreen*>(data)->ConfigureToplevel(width, height, states);
        },
        [](void* data, xdg_toplevel*) {
            auto& screen = *static_cast<WaylandScreen*>(data);
            screen.Queue(ScreenEvent{ScreenEventType::CloseRequest});
            if (screen.box_ != nullptr) {
                screen.TakeBoxEvent({BoxEvent::Kind::CloseRequest});
            }
        },
        nullptr, // bounds and capabilities: later versions than the one bound
        nullptr,
    };
};

bool WaylandScreen::OpenWindow(int width, int height)
{
    if (!noDisplay_.empty()) {
        Report("cannot open a window: %s", noDisplay_.c_str());
        return false;
    }
    if (surface_ != nullptr) {
        Report("cannot open a second window");
        return false;
    }
    const bool coversDesktop = width == desktopWidth_ && height == desktopHeight_;
    fullScreen_ = coversDesktop && !windowed_;
    if (coversDesktop) {
        const Output* output = WindowOutput();
        WindowedSize(output != nullptr ? output->description : OutputDescription{}, windowedWidth_,
                     windowedHeight_);
    } else {
        windowedWidth_ = width;
        windowedHeight_ = height;
    }
    surface_ = wl_compositor_create_surface(compositor_);
    wl_surface_add_listener(surface_, &WindowListeners::Surface, this);
    xdgSurface_ = xdg_wm_base_get_xdg_surface(wmBase_, surface_);
    xdg_surface_add_listener(xdgSurface_, &WindowListeners::XdgSurface, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &WindowListeners::Toplevel, this);
    xdg_toplevel_set_title(toplevel_, WindowTitle);
    xdg_toplevel_set_app_id(toplevel_, "lumiblend");
    if (fullScreen_) {
        AskForFullScreen();
    }
    return true;
}

void WaylandScreen::AskForFullScreen()
{
    // Without --display the compositor chooses, as it places a new window: on the output the
    // user is working on.
    wl_output* output = nullptr;
    if (requestedOutput_ && static_cast<std::size_t>(chosenOutput_) < outputs_.size()) {
        output = outputs_[static_cast<std::size_t>(chosenOutput_)]->output;
    } else if (mapped_ && enteredOutput_ != nullptr) {
        output = enteredOutput_;
    }
    xdg_toplevel_set_fullscreen(toplevel_, output);
}

void WaylandScreen::ShowWindow(bool visible)
{
    if (surface_ == nullptr || visible == mapped_) {
        return;
    }
    if (!visible) {
        // No buffer is no window; showing it again starts afresh with a configure.
        wl_surface_attach(surface_, nullptr, 0, 0);
        wl_surface_commit(surface_);
        mapped_ = false;
        configured_ = false;
        firstBufferOwed_ = false;
        DropBuffers();
        QueueChange(state_.Shown(false));
        return;
    }
    // The first commit has no buffer: the compositor answers it with the window's first
    // configure, which the first buffer must follow.
    wl_surface_commit(surface_);
    while (!configured_) {
        if (wl_display_roundtrip(display_) < 0) {
            Lost();
        }
    }
    mapped_ = true;
    QueueChange(state_.Shown(true));
    // The window appears with its first buffer: the first picture, where one comes before the
    // program next waits for its events, so that the compositor's first frame of it is lit.
    firstBufferOwed_ = true;
    redraw_ = true;
    redrawWhole_ = true;
}

void WaylandScreen::CloseWindow()
{
    ForgetPicture();
    if (surface_ == nullptr) {
        return;
    }
    if (frame_ != nullptr) {
        wl_callback_destroy(frame_);
        frame_ = nullptr;
    }
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdgSurface_);
    wl_surface_destroy(surface_);
    toplevel_ = nullptr;
    xdgSurface_ = nullptr;
    surface_ = nullptr;
    enteredOutput_ = nullptr;
    mapped_ = false;
    configured_ = false;
    firstBufferOwed_ = false;
    DropBuffers();
    state_.Shown(false);
    wl_display_flush(display_);
}

void WaylandScreen::ConfigureToplevel(std::int32_t width, std::int32_t height, const wl_array* states)
{
    pendingWidth_ = width;
    pendingHeight_ = height;
    pendingActivated_ = false;
    pendingFullScreen_ = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
        pendingActivated_ = pendingActivated_ || state[i] == XDG_TOPLEVEL_STATE_ACTIVATED;
        pendingFullScreen_ = pendingFullScreen_ || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
    }
}

void WaylandScreen::ConfigureSurface(std::uint32_t serial)
{
    const BufferSize before = CurrentBuffer();
    xdg_surface_ack_configure(xdgSurface_, serial);
    fullScreen_ = pendingFullScreen_;
    configuredWidth_ = pendingWidth_;
    configuredHeight_ = pendingHeight_;
    configured_ = true;
    QueueChange(state_.Configured(pendingActivated_));
    // The acknowledgement goes with the window's next commit; only a new size draws afresh.
    windowCommitOwed_ = true;
    if (!(CurrentBuffer() == before)) {
        redraw_ = true;
    }
}

void WaylandScreen::WindowSize(int& width, int& height, int& scale) const
{
    const Output* output = WindowOutput();
    const OutputDescription description = output != nullptr ? output->description : OutputDescription{};
    // A buffer's scale needs version 3 of the compositor.
    scale = compositorVersion_ >= 3 ? description.scale : 1;
    width = configuredWidth_;
    height = configuredHeight_;
    // Zero leaves the size to the program.
    if (width <= 0 || height <= 0) {
        if (fullScreen_) {
            LogicalSize(description, width, height);
        } else {
            width = windowedWidth_;
            height = windowedHeight_;
        }
    }
}

BufferSize WaylandScreen::CurrentBuffer() const
{
    int width = 0;
    int height = 0;
    int scale = 1;
    WindowSize(width, height, scale);
    return WindowBuffer(width, height, scale);
}

void WaylandScreen::CommitWindow()
{
    windowCommitOwed_ = false;
    wl_surface_commit(surface_);
}

void WaylandScreen::SetOpaque(const BufferSize& size)
{
    if (size == opaqueSize_) {
        return;
    }
    opaqueSize_ = size;
    // An XRGB buffer alone does not tell every compositor so.
    wl_region* opaque = wl_compositor_create_region(compositor_);
    wl_region_add(opaque, 0, 0, size.width / size.scale, size.height / size.scale);
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
}

void WaylandScreen::ToggleFullScreen()
{
    if (toplevel_ == nullptr) {
        return;
    }
    // Only the window changes: the mode and the program's surfaces stay, so the fade goes on.
    if (fullScreen_) {
        xdg_toplevel_unset_fullscreen(toplevel_);
    } else {
        AskForFullScreen();
    }
    wl_display_flush(display_);
}

} // namespace platform
