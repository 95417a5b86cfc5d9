// The pictures the program flips, shown: each drawn by the SDL screen's own window drawing (the
// scaler's three modes, the black bars, the notice) into a wl_shm buffer as large as the window,
// one that the compositor has released, committed with only what changed damaged, and taken once
// the compositor's frame callback says it has been shown. Two buffers are enough while the
// compositor releases one as the next is committed; a third is made only when neither has come
// back by the time the next picture is drawn. A new buffer, or one that lags behind a whole
// drawing (a notice come or gone, a new size), is drawn whole, bars and all; after that only the
// picture's rectangle is drawn into it.
//
// Frames withheld for fifteen of the output's refreshes (wl_output's mode; a quarter of a second
// at least) mean the compositor shows the window nowhere: the wait ends, and the program pauses
// as when another window has the focus, until a frame comes. Asked not to wait for the display,
// every picture is taken at once, as soon as a buffer is free.
//
// PrintScreen and F12 write the picture last handed over, as the SDL screen does
// (platform/sdl/screenshot), with the outcome on standard error and as a notice for two seconds.
//
// Dependencies: wayland-client; platform/sdl's window drawing and screenshots.
#include "platform/wayland/wayland_screen.h"

#include "platform/sdl/sdl_screen.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>

namespace platform {

namespace {

// Long enough to read a file's name, short enough not to be in the way.
constexpr std::int64_t NoticeNanoseconds = 2'000'000'000;
// Far longer than any compositor takes for a frame of a window it shows (fifteen refreshes, a
// quarter of a second at 60 Hz, never less), short enough that a hidden window pauses before
// anyone notices.
constexpr std::int64_t RefreshesWithheld = 15;
constexpr std::int64_t LeastWithheldNanoseconds = 250'000'000;
constexpr std::size_t MostBuffers = 3;

} // namespace

struct PresentListeners {
    static constexpr wl_callback_listener Frame{
        [](void* data, wl_callback*, std::uint32_t) { static_cast<WaylandScreen*>(data)->FrameDone(); },
    };
};

void WaylandScreen::FrameDone()
{
    wl_callback_destroy(frame_);
    frame_ = nullptr;
    QueueChange(state_.FrameDone());
}

void WaylandScreen::SaveScreenshot()
{
    if (!screenshots_) {
        const int wake = wakeFile_;
        screenshots_.emplace([wake] {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
        });
    }
    ++shotsPending_;
    screenshots_->Take(shown_, std::time(nullptr));
}

void WaylandScreen::CollectScreenshots()
{
    if (!screenshots_) {
        return;
    }
    while (const std::optional<ScreenshotResult> outcome = screenshots_->TakeOutcome()) {
        --shotsPending_;
        Report("%s", outcome->Line().c_str());
        notice_ = outcome->Notice();
        noticeEnds_ = MonotonicNanoseconds() + NoticeNanoseconds;
        // Shown at once, also while the fade is paused.
        redraw_ = true;
    }
}

void WaylandScreen::FinishScreenshots()
{
    // A shot taken just before the end is written and reported all the same.
    while (shotsPending_ > 0) {
        screenshots_->EndSoon();
        CollectScreenshots();
        if (shotsPending_ > 0) {
            pollfd wake{wakeFile_, POLLIN, 0};
            poll(&wake, 1, 100);
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFile_, &count, sizeof count);
        }
    }
    screenshots_.reset();
}

bool WaylandScreen::NoticeExpired()
{
    if (notice_.empty() || MonotonicNanoseconds() < noticeEnds_) {
        return false;
    }
    notice_.clear();
    return true;
}

bool WaylandScreen::SetDisplayMode(int width, int height, int bitsPerPixel, ScreenFormat& format)
{
    if (surface_ == nullptr || bitsPerPixel != 16 || width <= 0 || height <= 0) {
        return false;
    }
    ForgetPicture();
    modeWidth_ = width;
    modeHeight_ = height;
    format = Rgb565;
    return true;
}

void WaylandScreen::RestoreDisplayMode()
{
    // A picture given back is read no more: nothing is waited for, and the window shows black.
    ForgetPicture();
    modeWidth_ = 0;
    modeHeight_ = 0;
    if (frame_ != nullptr) {
        wl_callback_destroy(frame_);
        frame_ = nullptr;
    }
    DrawPicture(true, false);
}

void WaylandScreen::Present(const ScreenPicture& picture)
{
    if (modeWidth_ == 0 || picture.pixels == nullptr) {
        return;
    }
    shown_ = picture;
    shown_.width = std::min(picture.width, modeWidth_);
    shown_.height = std::min(picture.height, modeHeight_);
    NoticeExpired();
    DrawPicture(false, true);
}

bool WaylandScreen::PictureTaken()
{
    if (frame_ == nullptr && !(redraw_ && redrawPaced_)) {
        return true;
    }
    Pump(0);
    return frame_ == nullptr && !(redraw_ && redrawPaced_);
}

void WaylandScreen::WaitUntilPictureTaken()
{
    const Output* output = WindowOutput();
    const std::int64_t refresh = output != nullptr ? output->description.refreshMillihertz : 0;
    const std::int64_t withheld =
        refresh > 0 ? std::max(LeastWithheldNanoseconds, RefreshesWithheld * 1'000'000'000'000 / refresh)
                    : LeastWithheldNanoseconds;
    const std::int64_t deadline = MonotonicNanoseconds() + withheld;
    while ((frame_ != nullptr || (redraw_ && redrawPaced_)) && modeWidth_ != 0) {
        const std::int64_t left = deadline - MonotonicNanoseconds();
        if (left <= 0) {
            // The compositor shows the window nowhere: the picture counts as taken, and the
            // program pauses until a frame comes again.
            QueueChange(state_.FramesWithheld());
            redrawPaced_ = false;
            return;
        }
        Pump(static_cast<int>(std::max<std::int64_t>(1, left / 1'000'000)));
    }
}

ShmBuffer* WaylandScreen::FreeBuffer(const BufferSize& size)
{
    // Buffers of another size are let go once the compositor has given them back.
    std::erase_if(buffers_, [&](const std::unique_ptr<ShmBuffer>& buffer) {
        return !buffer->Busy() && (buffer->Width() != size.width || buffer->Height() != size.height);
    });
    const auto free = [&]() -> ShmBuffer* {
        for (const auto& buffer : buffers_) {
            if (!buffer->Busy() && buffer->Width() == size.width && buffer->Height() == size.height) {
                return buffer.get();
            }
        }
        return nullptr;
    };
    ShmBuffer* found = free();
    if (found == nullptr && buffers_.size() >= 2) {
        // The release may be on its way already: a third buffer costs a whole window's memory.
        ReadEvents(0);
        found = free();
    }
    if (found == nullptr && buffers_.size() < MostBuffers) {
        std::string error;
        std::unique_ptr<ShmBuffer> made = ShmBuffer::Make(shm_, size.width, size.height, error);
        if (made == nullptr) {
            ReportDrawFailure(error);
            return nullptr;
        }
        found = made.get();
        buffers_.push_back(std::move(made));
    }
    return found;
}

void WaylandScreen::DrawPicture(bool wholeWindow, bool paced)
{
    if (!mapped_ || !configured_) {
        return;
    }
    // What is owed is drawn now, or owed again below; a paced picture stays paced.
    const bool whole = wholeWindow || (redraw_ && redrawWhole_);
    paced = paced || (redraw_ && redrawPaced_);
    redraw_ = false;
    redrawWhole_ = false;
    redrawPaced_ = false;
    const BufferSize size = CurrentBuffer();
    if (size.width <= 0) {
        return;
    }
    ShmBuffer* buffer = FreeBuffer(size);
    if (buffer == nullptr) {
        // Drawn as soon as a buffer comes back.
        redraw_ = true;
        redrawWhole_ = whole;
        redrawPaced_ = paced;
        return;
    }
    const SurfaceChange change = drawing_.Draw(buffer->Surface(), shown_, notice_, whole || buffer->stale);
    if (!change.error.empty()) {
        ReportDrawFailure(change.error);
        return;
    }
    if (change.whole) {
        for (const auto& other : buffers_) {
            other->stale = other.get() != buffer;
        }
    }
    buffer->stale = false;
    wl_surface_attach(surface_, buffer->Buffer(), 0, 0);
    if (compositorVersion_ >= 3) {
        wl_surface_set_buffer_scale(surface_, size.scale);
    }
    const SDL_Rect rect = change.whole ? SDL_Rect{0, 0, size.width, size.height} : change.rect;
    if (compositorVersion_ >= 4) {
        wl_surface_damage_buffer(surface_, rect.x, rect.y, rect.w, rect.h);
    } else {
        // Surface units, rounded outwards.
        wl_surface_damage(surface_, rect.x / size.scale, rect.y / size.scale, rect.w / size.scale + 2,
                          rect.h / size.scale + 2);
    }
    if (paced && vsync_ && frame_ == nullptr) {
        frame_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frame_, &PresentListeners::Frame, this);
    }
    SetOpaque(size);
    CommitWindow();
    firstBufferOwed_ = false;
    buffer->Committed();
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        Lost();
    }
    drawFailure_.clear();
}

void WaylandScreen::ReportDrawFailure(const std::string& reason)
{
    // A window that cannot be drawn fails the same way at every frame: the first time says it.
    if (reason != drawFailure_) {
        Report("cannot show the picture: %s", reason.c_str());
        drawFailure_ = reason;
    }
}

void WaylandScreen::ForgetPicture()
{
    shown_ = ScreenPicture{};
}

void WaylandScreen::DropBuffers()
{
    buffers_.clear();
    // The next window's surface is told afresh.
    opaqueSize_ = {};
}

} // namespace platform
