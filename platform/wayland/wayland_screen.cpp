// The connection: the compositor WAYLAND_DISPLAY names, its globals (the compositor, shared
// memory, xdg-shell, the seat and the outputs, in the order it lists them), and the events.
// Waiting for events polls the connection and a wake-up file that the signals' thread and the
// screenshots' writer write to, so that a terminating signal is a close request and a shot's
// outcome is shown while the program sleeps. A connection that breaks (the compositor went
// away, or refused a request) ends the program with exit code 1 and the line the SDL screen
// gives for a display server lost under it: nothing of the window can be shown or given back.
//
// Dependencies: wayland-client, xdg-shell; POSIX poll and eventfd; platform/kernel's
// diagnostics, platform/startup's termination signals, platform/sdl's monitor choice.
#include "platform/wayland/wayland_screen.h"

#include "platform/kernel/diagnostics.h"
#include "platform/sdl/monitors.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/startup/termination.h"

#include <xdg-shell-client-protocol.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace platform {

std::atomic<bool> WaylandScreen::closeRequested{false};

namespace {

// The wake-up file a terminating signal writes to; the signals' thread knows no screen.
std::atomic<int> signalWakeFile{-1};

void Wake(int file)
{
    const std::uint64_t one = 1;
    // A full counter wakes the poll all the same.
    [[maybe_unused]] const ssize_t written = write(file, &one, sizeof one);
}

} // namespace

void WaylandScreen::RequestClose()
{
    closeRequested = true;
    Wake(signalWakeFile);
}

namespace {

std::string CompositorName()
{
    return "the Wayland compositor at WAYLAND_DISPLAY=" + Quoted(std::getenv("WAYLAND_DISPLAY"));
}

} // namespace

struct ScreenListeners {
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version)
    {
        auto& screen = *static_cast<WaylandScreen*>(data);
        const auto bind = [&](const wl_interface& type, std::uint32_t most) {
            return wl_registry_bind(registry, name, &type, std::min(version, most));
        };
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            // Version 4 damages in the buffer's own pixels.
            screen.compositorVersion_ = std::min(version, 4u);
            screen.compositor_ = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            screen.shm_ = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
        } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
            screen.wmBase_ = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(screen.wmBase_, &WmBase, &screen);
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && screen.seat_ == nullptr) {
            // The first seat is the user's; a second one is a rarity the program ignores.
            screen.seat_ = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
            screen.seatName_ = name;
            wl_seat_add_listener(screen.seat_, &Seat, &screen);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
            // Version 2 tells the scale and when a description is complete.
            auto output = std::make_unique<WaylandScreen::Output>();
            output->output = static_cast<wl_output*>(bind(wl_output_interface, 2));
            output->name = name;
            wl_output_add_listener(output->output, &OutputEvents, output.get());
            screen.outputs_.push_back(std::move(output));
        }
    }

    static void GlobalRemoved(void* data, wl_registry*, std::uint32_t name)
    {
        auto& screen = *static_cast<WaylandScreen*>(data);
        if (name == screen.seatName_ && screen.seat_ != nullptr) {
            screen.ReleaseInput();
            wl_seat_destroy(screen.seat_);
            screen.seat_ = nullptr;
            screen.QueueChange(screen.state_.KeyboardPresent(false));
        }
        std::erase_if(screen.outputs_, [&](const std::unique_ptr<WaylandScreen::Output>& output) {
            if (output->name != name) {
                return false;
            }
            if (screen.enteredOutput_ == output->output) {
                screen.enteredOutput_ = nullptr;
            }
            wl_output_destroy(output->output);
            return true;
        });
    }

    static constexpr wl_registry_listener Registry{Global, GlobalRemoved};

    static constexpr xdg_wm_base_listener WmBase{
        [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
    };

    static constexpr wl_seat_listener Seat{
        [](void* data, wl_seat*, std::uint32_t capabilities) {
            static_cast<WaylandScreen*>(data)->SeatCapabilities(capabilities);
        },
        [](void*, wl_seat*, const char*) {},
    };

    static constexpr wl_output_listener OutputEvents{
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
           const char*, const char*, std::int32_t transform) {
            auto& pending = static_cast<WaylandScreen::Output*>(data)->pending;
            pending.x = x;
            pending.y = y;
            pending.quarterTurned = (transform & 1) != 0;
        },
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
           std::int32_t refresh) {
            if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
                auto& pending = static_cast<WaylandScreen::Output*>(data)->pending;
                pending.pixelWidth = width;
                pending.pixelHeight = height;
                pending.refreshMillihertz = refresh;
            }
        },
        [](void* data, wl_output*) {
            auto& output = *static_cast<WaylandScreen::Output*>(data);
            output.description = output.pending;
        },
        [](void* data, wl_output*, std::int32_t factor) {
            static_cast<WaylandScreen::Output*>(data)->pending.scale = std::max(1, factor);
        },
        nullptr, // the name and description: a later version than the one bound
        nullptr,
    };
};

WaylandScreen::WaylandScreen(const ProgramOptions& options, const std::string& noDisplay)
    : noDisplay_(noDisplay), windowed_(options.windowed), vsync_(options.vsync),
      requestedOutput_(options.display), drawing_(ScaleModeOf(options.scale))
{
    if (!noDisplay_.empty()) {
        return;
    }
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        noDisplay_ = "cannot connect to " + CompositorName() + " (" + std::strerror(errno) + ")";
        return;
    }
    wakeFile_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFile_ < 0) {
        noDisplay_ = std::string("cannot wait for events: ") + std::strerror(errno);
        return;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &ScreenListeners::Registry, this);
    // The globals, then what each of them tells at once (outputs' modes, the seat's devices).
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
        noDisplay_ = CompositorName() + " broke the connection at its start";
        return;
    }
    const char* missing = compositor_ == nullptr ? "wl_compositor"
                          : shm_ == nullptr      ? "wl_shm"
                          : wmBase_ == nullptr   ? "xdg_wm_base (xdg-shell)"
                                                 : nullptr;
    if (missing != nullptr) {
        noDisplay_ = CompositorName() + " offers no " + missing;
        return;
    }
    // --display counts the outputs as the compositor listed them.
    std::vector<DisplayBounds> bounds;
    for (const auto& output : outputs_) {
        int width = 0;
        int height = 0;
        LogicalSize(output->description, width, height);
        bounds.push_back({output->description.x, output->description.y, width, height});
    }
    if (bounds.empty()) {
        noDisplay_ = CompositorName() + " has no output";
        return;
    }
    const DisplayChoice choice = ChooseDisplay(bounds, requestedOutput_, std::nullopt);
    if (!choice.error.empty()) {
        noDisplay_ = choice.error;
        return;
    }
    chosenOutput_ = choice.display;
    desktopWidth_ = bounds[static_cast<std::size_t>(chosenOutput_)].width;
    desktopHeight_ = bounds[static_cast<std::size_t>(chosenOutput_)].height;
    if (desktopWidth_ <= 0 || desktopHeight_ <= 0) {
        noDisplay_ = "the size of output " + std::to_string(chosenOutput_) + " is unknown";
    }
}

WaylandScreen::~WaylandScreen()
{
    if (listening_) {
        ListenForTermination(nullptr);
        signalWakeFile = -1;
    }
    CloseWindow();
    FinishScreenshots();
    ReleaseInput();
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    for (const auto& output : outputs_) {
        wl_output_destroy(output->output);
    }
    if (wmBase_ != nullptr) {
        xdg_wm_base_destroy(wmBase_);
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
    if (compositor_ != nullptr) {
        wl_compositor_destroy(compositor_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
    }
    if (wakeFile_ >= 0) {
        close(wakeFile_);
    }
}

void WaylandScreen::Lost()
{
    // In the SDL screen's words for a display server lost under the program; a request the
    // compositor refused is named, for whoever reports it.
    std::string line = CompositorName() + " closed the connection";
    if (wl_display_get_error(display_) == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        line += std::string(" (it refused a request of ") +
                (interface != nullptr ? interface->name : "the program") + ", error " + std::to_string(code) +
                ")";
    }
    ReportProblem(line);
    // Nothing of the window can be given back: the compositor took it with the connection.
    std::_Exit(1);
}

bool WaylandScreen::ReadEvents(int timeoutMilliseconds)
{
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            Lost();
        }
    }
    // A full socket is written when it drains; a broken one shows as an error reading.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        Lost();
    }
    pollfd files[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wakeFile_, POLLIN, 0}};
    int ready = 0;
    do {
        ready = poll(files, 2, timeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (files[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(display_) < 0) {
            Lost();
        }
    } else {
        wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0) {
        Lost();
    }
    if ((files[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wakeFile_, &count, sizeof count);
    }
    return ready > 0;
}

void WaylandScreen::Pump(int timeoutMilliseconds)
{
    ReadEvents(timeoutMilliseconds);
    if (closeRequested.exchange(false)) {
        Queue(ScreenEvent{ScreenEventType::CloseRequest});
        CloseRequestTaken();
    }
    CollectScreenshots();
    if (NoticeExpired()) {
        redraw_ = true;
    }
    // A window shown, with a mode set, waits for its first picture while the program only looks
    // at its events between frames.
    const bool firstPictureComing = firstBufferOwed_ && modeWidth_ != 0 && timeoutMilliseconds == 0;
    if (redraw_ && !firstPictureComing) {
        DrawPicture(redrawWhole_, redrawPaced_);
    } else if (windowCommitOwed_ && mapped_ && !firstBufferOwed_) {
        CommitWindow();
    }
}

void WaylandScreen::ListenForSignals()
{
    if (!listening_ && display_ != nullptr && wakeFile_ >= 0) {
        signalWakeFile = wakeFile_;
        ListenForTermination(RequestClose);
        listening_ = true;
    }
}

void WaylandScreen::QueueChange(std::optional<ScreenEventType> type)
{
    if (type) {
        Queue({*type});
    }
}

void WaylandScreen::QueuePointerMoved()
{
    // A burst of motion asks the same question many times; one answer does.
    if (events_.empty() || events_.back().type != ScreenEventType::PointerMoved) {
        Queue(ScreenEvent{ScreenEventType::PointerMoved});
    }
}

const WaylandScreen::Output* WaylandScreen::OutputOf(const wl_output* output) const
{
    for (const auto& known : outputs_) {
        if (known->output == output) {
            return known.get();
        }
    }
    return nullptr;
}

const WaylandScreen::Output* WaylandScreen::WindowOutput() const
{
    if (const Output* entered = OutputOf(enteredOutput_)) {
        return entered;
    }
    if (static_cast<std::size_t>(chosenOutput_) < outputs_.size()) {
        return outputs_[static_cast<std::size_t>(chosenOutput_)].get();
    }
    return outputs_.empty() ? nullptr : outputs_.front().get();
}

bool WaylandScreen::PollEvent(ScreenEvent& event)
{
    ListenForSignals();
    if (events_.empty() && noDisplay_.empty()) {
        // One look at the compositor per poll: the loop polls between every two frames.
        Pump(0);
    }
    if (events_.empty()) {
        return false;
    }
    event = events_.front();
    events_.pop_front();
    return true;
}

void WaylandScreen::WaitEvent()
{
    ListenForSignals();
    if (!noDisplay_.empty()) {
        return;
    }
    // Events the program does not hear of are dealt with and the wait goes on; a notice shown
    // wakes it once more, when its time is up, to take it away.
    while (events_.empty()) {
        int timeout = -1;
        if (!notice_.empty()) {
            const std::int64_t left = (noticeEnds_ - MonotonicNanoseconds()) / 1'000'000;
            timeout = static_cast<int>(std::clamp<std::int64_t>(left, 1, 60'000));
        }
        Pump(timeout);
    }
}

} // namespace platform
