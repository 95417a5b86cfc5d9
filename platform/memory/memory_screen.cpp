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

ScreenFrame CopyPicture(const ScreenPicture& picture)
{
    ScreenFrame frame;
    if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) {
        return frame;
    }
    frame.width = picture.width;
    frame.height = picture.height;
    frame.format = picture.format;
    const auto rowPixels = static_cast<std::size_t>(picture.width);
    frame.pixels.resize(rowPixels * static_cast<std::size_t>(picture.height));
    // Rows are taken at the picture's pitch, so padded display memory comes out packed.
    const auto* row = reinterpret_cast<const unsigned char*>(picture.pixels);
    for (int y = 0; y < picture.height; ++y, row += picture.pitch) {
        std::memcpy(&frame.pixels[static_cast<std::size_t>(y) * rowPixels], row, rowPixels * 2);
    }
    return frame;
}

// The bits below a green field hold blue, the bits above it up to 16 hold red.
ScreenFormat FormatFor(std::uint32_t greenMask)
{
    switch (greenMask) {
    case 0x7E0:
        return {0xF800, 0x07E0, 0x001F};
    case 0x3E0:
        return {0x7C00, 0x03E0, 0x001F};
    default:
        break;
    }
    ScreenFormat format;
    format.greenMask = greenMask;
    if (greenMask == 0) {
        format.redMask = 0;
        format.blueMask = 0;
        return format;
    }
    const std::uint32_t lowest = greenMask & (~greenMask + 1);
    std::uint32_t highest = greenMask;
    while ((highest & (highest - 1)) != 0) {
        highest &= highest - 1;
    }
    format.blueMask = lowest - 1;
    format.redMask = 0xFFFFu & ~(highest | (highest - 1));
    return format;
}

bool Matches(const FaultRule& rule, const OperationCall& call)
{
    return rule.operation == call.operation &&
           (rule.role == SurfaceRole::None || rule.role == call.role) &&
           (rule.surfaceId == 0 || rule.surfaceId == call.surfaceId);
}

} // namespace

MemoryScreen::MemoryScreen(int width, int height) : width_(width), height_(height) {}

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
    clock_ += milliseconds;  // wraps, as the platform's clock does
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
    return shown_.pixels != nullptr ? CopyPicture(shown_) : restoredFrame_;
}

void MemoryScreen::RecordFrames(bool record)
{
    recordFrames_ = record;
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
    format = FormatFor(greenMask_);
    inDisplayMode_ = true;
    return true;
}

void MemoryScreen::RestoreDisplayMode()
{
    // The program may free the memory it showed from now on, so the screen keeps a copy.
    if (shown_.pixels != nullptr) {
        restoredFrame_ = CopyPicture(shown_);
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
        const std::uint64_t refresh = ((since + 1) * refreshesPerInterval_ + refreshMilliseconds_ - 1) /
                                      refreshMilliseconds_;
        handedOverAt_ = clock_;
        takenAt_ = firstRefresh_ +
                   static_cast<std::uint32_t>(refresh * refreshMilliseconds_ / refreshesPerInterval_);
    }
    if (recordFrames_) {
        recordedFrames_.push_back(CopyPicture(picture));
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
