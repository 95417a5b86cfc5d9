// What the stand-in holds alive for the program: DirectDraw objects, surfaces, device contexts
// and bitmaps. A test that ends with any of them alive leaked it.
#pragma once

#include "platform/ddraw/display_events.h"
#include "platform/gdi/gdi_targets.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace test_support {

struct LiveObjects {
    std::size_t directDrawObjects = 0;
    std::size_t surfaces = 0;
    std::size_t deviceContexts = 0;
    std::size_t bitmaps = 0;

    bool operator==(const LiveObjects&) const = default;

    static LiveObjects Now()
    {
        return {platform::LiveDirectDrawObjects(), platform::LiveSurfaces(), platform::LiveDeviceContexts(),
                platform::LiveBitmaps()};
    }
};

// Succeeds when nothing is alive; otherwise names what is.
inline ::testing::AssertionResult NothingAlive()
{
    const LiveObjects live = LiveObjects::Now();
    if (live == LiveObjects{})
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "still alive: " << live.directDrawObjects << " DirectDraw objects, " << live.surfaces
           << " surfaces, " << live.deviceContexts << " device contexts, " << live.bitmaps << " bitmaps";
}

} // namespace test_support
