// When a picture presented is taken by the display, as arithmetic on times handed in: no SDL
// and no clock of its own, so a table of times can check it. Pictures are taken at the
// display's refresh. Updating the window's surface never waits for the vertical blank, so the
// refreshes are kept by the clock, every refresh period from the moment the mode was set, and a
// picture presented is taken at the next one. Asked not to wait for the display, every picture
// is taken at once.
//
// All times are nanoseconds on one monotonic clock, the one the caller sleeps on.
#pragma once

#include <cstdint>

namespace platform {

class RefreshClock {
public:
    explicit RefreshClock(bool waitForDisplay) : waitForDisplay_(waitForDisplay) {}

    // The display the window opened on: its refresh rate in Hz (0 or less where it reports
    // none: 60 is taken).
    void DisplayOpened(int refreshRate);
    // A mode set: the refreshes are counted from now.
    void ModeSet(std::int64_t now);
    // The mode given back: the picture presented is read no more, so nothing is waited for.
    void ModeGivenBack() { pictureTakenAt_ = 0; }
    // A picture presented; `now` is when presenting returned.
    void Presented(std::int64_t now);

    // Whether the picture last presented has been taken by `now`.
    bool PictureTaken(std::int64_t now);
    // When the picture last presented is taken, for one sleep to that absolute time (resumed
    // with the same deadline when a signal interrupts it); 0 when there is nothing to wait for.
    std::int64_t TakenAt() const { return pictureTakenAt_; }
    // The sleep to TakenAt is over: the picture has been taken.
    void Waited() { pictureTakenAt_ = 0; }

    std::int64_t RefreshNanoseconds() const { return refreshNanoseconds_; }

private:
    bool waitForDisplay_;
    std::int64_t refreshNanoseconds_ = 1'000'000'000 / 60;
    std::int64_t firstRefresh_ = 0;
    std::int64_t pictureTakenAt_ = 0;
};

} // namespace platform
