// The in-memory screen: a real screen for tests and headless runs, with nothing to look at.
// It shows pictures into memory, takes its events, its clock and its message-box answers from
// a script, refreshes on that clock if told to, records what the program did (operations on
// surfaces, message boxes, debugger lines, the picture shown last) and can make any
// display operation fail on demand.
#pragma once

#include "platform/screen/pixel_view.h"
#include "platform/screen/screen.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// A copy of one picture the screen showed.
struct ScreenFrame {
    int width = 0;
    int height = 0;
    ScreenFormat format;
    std::vector<std::uint16_t> pixels; // rows packed, top first

    // The pixels of the view, taken at its pitch, so padded memory comes out packed; an
    // empty view gives an empty (0 x 0) frame.
    static ScreenFrame CopyOf(const PixelView<const std::uint16_t>& view);

    std::uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    PixelView<const std::uint16_t> View() const
    {
        return {pixels.data(), std::ptrdiff_t{width} * 2, width, height, format};
    }
};

// Makes matching operations fail. A rule matches an operation of its kind on a surface of its
// role (None: any surface) and id (0: any); it lets `skip` matching calls pass, then fails the
// next `times` of them (-1: all of them from then on) with `result`.
struct FaultRule {
    Operation operation;
    HRESULT result;
    SurfaceRole role = SurfaceRole::None;
    int surfaceId = 0;
    int skip = 0;
    int times = 1;
};

class MemoryScreen : public Screen {
public:
    explicit MemoryScreen(int width = 1920, int height = 1080);

    // Set-up, before the program runs.
    void SetScreenSize(int width, int height);
    // The green mask the display mode reports: 0x7E0 (5-6-5, the default), 0x3E0 (5-5-5), or
    // any other value to act as a display with a layout the program cannot use.
    void SetGreenMask(std::uint32_t greenMask);
    // Bytes added to every surface row, as display memory often pads its rows.
    void SetRowPadding(std::ptrdiff_t extraBytes);
    void FailWindowCreation(bool fail);
    // The display refreshes `refreshes` times every `milliseconds` of the scripted clock, from
    // the clock's reading now: (1000, 60) is 60 Hz exactly, the n-th refresh falling at
    // floor(n * 1000 / 60) ms. A picture handed over is taken at the first refresh after, and
    // waiting for it moves the clock there. 0 ms, the default: every picture is taken as it is
    // handed over, and the clock stands still.
    void SetRefreshInterval(std::uint32_t milliseconds, std::uint32_t refreshes = 1);

    // The event script. Events are taken in the order queued.
    void QueueEvent(ScreenEvent event);
    void Activate() { QueueEvent({ScreenEventType::Activate}); }
    void Deactivate() { QueueEvent({ScreenEventType::Deactivate}); }
    void PressKey(unsigned virtualKey) { QueueEvent({ScreenEventType::KeyDown, virtualKey}); }
    void MovePointer() { QueueEvent({ScreenEventType::PointerMoved}); }
    void RequestClose() { QueueEvent({ScreenEventType::CloseRequest}); }
    void LoseSurfaces() { QueueEvent({ScreenEventType::LoseSurfaces}); }

    // Called when the program waits for an event and none is queued; it should queue some. A
    // wait that finds nothing queued after it has run is a script error: the screen says so
    // on standard error and aborts, so a test fails at once instead of hanging.
    void OnIdle(std::function<void(MemoryScreen&)> hook);
    // Called after each picture is shown, with a view of it (valid during the call).
    void OnPresent(std::function<void(MemoryScreen&, const ScreenPicture&)> hook);

    // The scripted clock, in milliseconds; it moves only when told to.
    void SetClock(std::uint32_t milliseconds);
    void AdvanceClock(std::uint32_t milliseconds);

    // Faults, and the record of operations.
    void AddFault(const FaultRule& rule);
    void ClearFaults();
    // Consulted for every operation after the rules, when none of them failed it.
    void SetFaultHook(std::function<HRESULT(const OperationCall&)> hook);
    const std::vector<OperationCall>& Operations() const { return operations_; }
    void ClearOperations() { operations_.clear(); }

    // Message boxes are answered at once with this button (IDOK unless told otherwise).
    void AnswerMessageBoxesWith(int button);
    const std::vector<MessageBoxRequest>& MessageBoxes() const { return messageBoxes_; }
    const std::vector<std::string>& DebugLines() const { return debugLines_; }

    // What the program did to the screen.
    bool WindowOpen() const { return windowOpen_; }
    bool WindowVisible() const { return windowVisible_; }
    bool CursorVisible() const { return cursorVisible_; }
    bool InDisplayMode() const { return inDisplayMode_; }
    int PresentCount() const { return presentCount_; }
    int Waits() const { return waits_; } // times the program blocked waiting for an event
    bool EventsQueued() const { return !events_.empty(); }
    // The picture shown last; empty (0 x 0) before the first flip.
    ScreenFrame Capture() const;

    // Screen
    int Width() const override { return width_; }
    int Height() const override { return height_; }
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
    std::ptrdiff_t RowPitch(int width, SurfaceRole role) override;
    std::uint32_t Milliseconds() override { return clock_; }
    void DebugOutput(const char* text) override;
    HRESULT BeforeOperation(const OperationCall& call) override;

private:
    int width_;
    int height_;
    std::uint32_t greenMask_ = 0x7E0;
    std::ptrdiff_t rowPadding_ = 0;
    bool failWindowCreation_ = false;
    std::uint32_t refreshMilliseconds_ = 0;
    std::uint32_t refreshesPerInterval_ = 1;
    std::uint32_t firstRefresh_ = 0; // the clock's reading when the refresh was set
    bool pictureWaiting_ = false;    // handed over, not yet taken
    std::uint32_t handedOverAt_ = 0;
    std::uint32_t takenAt_ = 0;
    std::uint32_t clock_ = 0;
    std::deque<ScreenEvent> events_;
    std::function<void(MemoryScreen&)> idleHook_;
    std::function<void(MemoryScreen&, const ScreenPicture&)> presentHook_;
    std::vector<FaultRule> faults_;
    std::function<HRESULT(const OperationCall&)> faultHook_;
    std::vector<OperationCall> operations_;
    int messageBoxAnswer_ = IDOK;
    std::vector<MessageBoxRequest> messageBoxes_;
    std::vector<std::string> debugLines_;
    bool windowOpen_ = false;
    bool windowVisible_ = false;
    bool cursorVisible_ = true;
    bool inDisplayMode_ = false;
    int presentCount_ = 0;
    int waits_ = 0;
    ScreenPicture shown_;       // a view of the program's memory, while in the display mode
    ScreenFrame restoredFrame_; // what was on the screen when the program gave the mode back
};

} // namespace platform
