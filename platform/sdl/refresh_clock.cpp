#include "platform/sdl/refresh_clock.h"

namespace platform {

void RefreshClock::DisplayOpened(int refreshRate)
{
    refreshNanoseconds_ = 1'000'000'000 / (refreshRate > 0 ? refreshRate : 60);
}

void RefreshClock::ModeSet(std::int64_t now)
{
    firstRefresh_ = now;
    pictureTakenAt_ = 0;
}

void RefreshClock::Presented(std::int64_t now)
{
    if (waitForDisplay_) {
        // The first refresh after now, on the display's cadence. A clock read before the mode
        // was set counts as the mode's own moment.
        const std::int64_t since = now > firstRefresh_ ? now - firstRefresh_ : 0;
        pictureTakenAt_ = firstRefresh_ + (since / refreshNanoseconds_ + 1) * refreshNanoseconds_;
    }
}

bool RefreshClock::PictureTaken(std::int64_t now)
{
    if (pictureTakenAt_ != 0 && now >= pictureTakenAt_) {
        pictureTakenAt_ = 0;
    }
    return pictureTakenAt_ == 0;
}

} // namespace platform
