// The in-memory screen. Limitations: one window with no pixels of its own; pictures are looked
// at, not displayed; time moves only when the script moves it. Depends on nothing but the
// screen interface.
#include "platform/memory/memory_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {

namespace {

bool Matches(const FaultRule& rule, const OperationCall& call)
{
    return rule.operation == call.operation && (rule.role == SurfaceRole::None || rule.role == call.role) &&
           (rule.surfaceId == 0 || rule.surfaceId == call.surfaceId);
}

} // namespace

ScreenFrame ScreenFrame::CopyOf(const PixelView<const std::uint16_t>& view)
{
    ScreenFrame frame;
    if (view.Empty()) {
        return frame;
    }
    frame.width = view.width;
    frame.height = view.height;
    frame.format = view.format;
    const auto rowPixels = static_cast<std::size_t>(view.width);
    frame.pixels.resize(rowPixels * static_cast<std::size_t>(view.height));
    for (int y = 0; y < view.height; ++y) {
        std::memcpy(&frame.pixels[static_cast<std::size_t>(y) * rowPixels], view.Row(y), rowPixels * 2);
    }
    return frame;
}

MemoryScreen::MemoryScreen(int width, int height) : width_(width), height_(height)
{}

void MemoryScreen::SetScreenSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

void MemoryScreen::SetGreenMask(std::uint32_t greenMask)
{
    greenMask_ = greenMask;
}

void MemoryScreen::SetRowPadding(std::ptrdiff_t extraBytes)
{
    rowPadding_ = extraBytes;
}

void MemoryScreen::FailWindowCreation(bool fail)
{
    failWindowCreation_ = fail;
}

void MemoryScreen::SetRefreshInterval(std::uint32_t milliseconds, std::uint32_t refreshes)
{
    refreshMilliseconds_ = refreshes != 0 ? milliseconds : 0;
    refreshesPerInterval_ = refreshes;
    firstRefresh_ = clock_;
}

void MemoryScreen::QueueEvent(ScreenEvent event)
{
    events_.push_back(event);
}

void MemoryScreen::OnIdle(std::function<void(MemoryScreen&)> hook)
{
    idleHook_ = std::move(hook);
}

void MemoryScreen::OnPresent(std::function<void(MemoryScreen&, const ScreenPicture&)> hook)
{
    presentHook_ = std::move(hook);
}

void MemoryScreen::SetClock(std::uint32_t milliseconds)
{
    clock_ = milliseconds;
}

void MemoryScreen::AdvanceClock(std::uint32_t milliseconds)
{
    clock_ += milliseconds; // wraps, as the platform's clock does
}

void MemoryScreen::AddFault(const FaultRule& rule)
{
    faults_.push_back(rule);
}

void MemoryScreen::ClearFaults()
{
    faults_.clear();
}

void MemoryScreen::SetFaultHook(std::function<HRESULT(const OperationCall&)> hook)
{
    faultHook_ = std::move(hook);
}

void MemoryScreen::AnswerMessageBoxesWith(int button)
{
    messageBoxAnswer_ = button;
}

ScreenFrame MemoryScreen::Capture() const
{
    return shown_.pixels != nullptr ? ScreenFrame::CopyOf(shown_) : restoredFrame_;
}

bool MemoryScreen::OpenWindow(int width, int height)
{
    if (failWindowCreation_) {
        std::fputs("memory screen: no window, as the test asked\n", stderr);
        return false;
    }
    if (width < 0 || height < 0) {
        std::fprintf(stderr, "memory screen: no window of %d x %d pixels\n", width, height);
        return false;
    }
    windowOpen_ = true;
    return true;
}

void MemoryScreen::ShowWindow(bool visible)
{
    windowVisible_ = visible;
}

void MemoryScreen::CloseWindow()
{
    windowOpen_ = false;
    windowVisible_ = false;
}

void MemoryScreen::SetCursorVisible(bool visible)
{
    cursorVisible_ = visible;
}

bool MemoryScreen::PollEvent(ScreenEvent& event)
{
    if (events_.empty()) {
        return false;
    }
    event = events_.front();
    events_.pop_front();
    return true;
}

void MemoryScreen::WaitEvent()
{
    ++waits_;
    if (events_.empty() && idleHook_) {
        idleHook_(*this);
    }
    if (events_.empty()) {
        // Nothing will ever arrive: the program would hang where a real screen waits for the user.
        std::fprintf(stderr,
                     "memory screen: the program waits for an event (wait %d), but the script has "
                     "none left %s\n",
                     waits_, idleHook_ ? "and the idle hook queued none" : "and no idle hook is set");
        std::abort();
    }
}

int MemoryScreen::ShowMessageBox(const MessageBoxRequest& request)
{
    messageBoxes_.push_back(request);
    return messageBoxAnswer_;
}

bool MemoryScreen::SetDisplayMode(int width, int height, int bitsPerPixel, ScreenFormat& format)
{
    if (width <= 0 || height <= 0 || bitsPerPixel != 16) {
        return false;
    }
    format = FormatForGreenMask(greenMask_);
    inDisplayMode_ = true;
    return true;
}

void MemoryScreen::RestoreDisplayMode()
{
    // The program may free the memory it showed from now on, so the screen keeps a copy.
    if (shown_.pixels != nullptr) {
        restoredFrame_ = ScreenFrame::CopyOf(shown_);
        shown_ = {};
    }
    // The display has let go of the picture, taken or not.
    pictureWaiting_ = false;
    inDisplayMode_ = false;
}

void MemoryScreen::Present(const ScreenPicture& picture)
{
    shown_ = picture;
    ++presentCount_;
    pictureWaiting_ = refreshMilliseconds_ != 0;
    if (pictureWaiting_) {
        // The first refresh n with floor(n * ms / refreshes) beyond the time since the first
        // one; in 64 bits, so that no reading of the clock overflows it.
        const std::uint64_t since = clock_ - firstRefresh_;
        const std::uint64_t refresh =
            ((since + 1) * refreshesPerInterval_ + refreshMilliseconds_ - 1) / refreshMilliseconds_;
        handedOverAt_ = clock_;
        takenAt_ = firstRefresh_ +
                   static_cast<std::uint32_t>(refresh * refreshMilliseconds_ / refreshesPerInterval_);
    }
    if (presentHook_) {
        presentHook_(*this, picture);
    }
}

bool MemoryScreen::PictureTaken()
{
    // Compared as times since the hand-over, so the clock's wrap changes nothing.
    if (pictureWaiting_ && clock_ - handedOverAt_ >= takenAt_ - handedOverAt_) {
        pictureWaiting_ = false;
    }
    return !pictureWaiting_;
}

void MemoryScreen::WaitUntilPictureTaken()
{
    if (!PictureTaken()) {
        clock_ = takenAt_;
        pictureWaiting_ = false;
    }
}

std::ptrdiff_t MemoryScreen::RowPitch(int width, SurfaceRole)
{
    return static_cast<std::ptrdiff_t>(width) * 2 + rowPadding_;
}

void MemoryScreen::DebugOutput(const char* text)
{
    debugLines_.emplace_back(text);
}

HRESULT MemoryScreen::BeforeOperation(const OperationCall& call)
{
    operations_.push_back(call);
    // Every matching rule counts the call, whether or not an earlier rule already fails it.
    HRESULT result = S_OK;
    for (FaultRule& rule : faults_) {
        if (!Matches(rule, call)) {
            continue;
        }
        if (rule.skip > 0) {
            --rule.skip;
            continue;
        }
        if (rule.times == 0) {
            continue;
        }
        if (rule.times > 0) {
            --rule.times;
        }
        if (result == S_OK) {
            result = rule.result;
        }
    }
    if (result == S_OK && faultHook_) {
        result = faultHook_(call);
    }
    return result;
}

} // namespace platform
