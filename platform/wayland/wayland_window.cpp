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

#include <viewporter-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <cstdint>
#include <limits>
#include <utility>

namespace platform {

struct WindowListeners {
    static constexpr wl_surface_listener Surface{
        [](void* data, wl_surface*, wl_output* output) {
            auto& screen = *static_cast<WaylandScreen*>(data);
            const PictureSurface before = screen.CurrentPicture();
            screen.enteredOutput_ = output;
            // Another output may have another scale: the window is drawn afresh at its own.
            if (!(screen.CurrentPicture() == before)) {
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
    // The backdrop lies under the picture, and changes with the window's commits.
    backdrop_ = wl_compositor_create_surface(compositor_);
    subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, backdrop_, surface_);
    wl_subsurface_place_below(subsurface_, surface_);
    if (viewporter_ != nullptr) {
        viewport_ = wp_viewporter_get_viewport(viewporter_, backdrop_);
    }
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
    if (viewport_ != nullptr) {
        wp_viewport_destroy(viewport_);
        viewport_ = nullptr;
    }
    wl_subsurface_destroy(subsurface_);
    wl_surface_destroy(backdrop_);
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdgSurface_);
    wl_surface_destroy(surface_);
    subsurface_ = nullptr;
    backdrop_ = nullptr;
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
    const PictureSurface before = CurrentPicture();
    xdg_surface_ack_configure(xdgSurface_, serial);
    fullScreen_ = pendingFullScreen_;
    configuredWidth_ = pendingWidth_;
    configuredHeight_ = pendingHeight_;
    configured_ = true;
    QueueChange(state_.Configured(pendingActivated_));
    // The acknowledgement goes with the window's next commit; only a new size draws afresh.
    windowCommitOwed_ = true;
    if (!(CurrentPicture() == before)) {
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

PictureSurface WaylandScreen::CurrentPicture() const
{
    int width = 0;
    int height = 0;
    int scale = 1;
    WindowSize(width, height, scale);
    return PlacePictureSurface(width, height, scale, mode_);
}

void WaylandScreen::PlaceBackdrop()
{
    int width = 0;
    int height = 0;
    int scale = 1;
    WindowSize(width, height, scale);
    // The failure box covers the whole window.
    placed_ = box_ != nullptr ? PictureSurface{} : CurrentPicture();
    windowCommitOwed_ = false;
    if (fullScreen_ || box_ != nullptr) {
        // The window is its surface alone: the compositor fills around it, full-screen.
        if (backdropShown_) {
            wl_surface_attach(backdrop_, nullptr, 0, 0);
            wl_surface_commit(backdrop_);
            backdropShown_ = false;
        }
        const BufferSize shown = box_ != nullptr ? BufferSize{width, height, 1} : placed_.buffer;
        xdg_surface_set_window_geometry(xdgSurface_, 0, 0, shown.width / shown.scale,
                                        shown.height / shown.scale);
        return;
    }
    // One black pixel stretched over the window; without a viewporter, a black buffer of the
    // window's size, which the program never writes (a new one is all zeros: black).
    const bool resized = width != backdropWidth_ || height != backdropHeight_;
    if (backdropBuffer_ == nullptr || (viewport_ == nullptr && resized)) {
        std::string error;
        std::unique_ptr<ShmBuffer> made = viewport_ != nullptr
                                              ? ShmBuffer::Make(shm_, 1, 1, error)
                                              : ShmBuffer::Make(shm_, width * scale, height * scale, error);
        if (made == nullptr) {
            ReportDrawFailure(error);
            return;
        }
        retiredBackdrop_ = std::exchange(backdropBuffer_, std::move(made));
        backdropShown_ = false;
    }
    if (!backdropShown_) {
        wl_surface_attach(backdrop_, backdropBuffer_->Buffer(), 0, 0);
        wl_surface_set_buffer_scale(backdrop_, viewport_ != nullptr ? 1 : scale);
        constexpr std::int32_t All = std::numeric_limits<std::int32_t>::max();
        if (compositorVersion_ >= 4) {
            wl_surface_damage_buffer(backdrop_, 0, 0, All, All);
        } else {
            wl_surface_damage(backdrop_, 0, 0, All, All);
        }
        backdropShown_ = true;
    }
    if (viewport_ != nullptr && resized) {
        wp_viewport_set_destination(viewport_, width, height);
    }
    backdropWidth_ = width;
    backdropHeight_ = height;
    wl_subsurface_set_position(subsurface_, -placed_.x, -placed_.y);
    // Held until the window's commit, as a subsurface's state is.
    wl_surface_commit(backdrop_);
    xdg_surface_set_window_geometry(xdgSurface_, -placed_.x, -placed_.y, width, height);
}

void WaylandScreen::CommitWindow()
{
    PlaceBackdrop();
    wl_surface_commit(surface_);
    retiredBackdrop_.reset();
}

void WaylandScreen::SetOpaque(const BufferSize& size)
{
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
