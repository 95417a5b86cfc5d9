// The frame-rate counter on the in-memory screen's scripted clock, which timeGetTime reads.
#include "render/frame_rate.h"

#include "platform/screen/screen.h"
#include "platform/memory/memory_screen.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/program_state.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class FrameRateCount : public test_support::ScreenFixture {
protected:
    // The counter's state is global and outlives a test, so it is reset here; otherwise one test's
    // counts would carry into the next.
    FrameRateCount() : ScreenFixture(1920, 1080) { test_support::ResetFrameRate(); }

    // One frame at each clock reading from `from` up to, not including, `to`.
    void CountFramesEvery(std::uint32_t step, std::uint32_t from, std::uint32_t to)
    {
        for (std::uint32_t time = from; time < to; time += step) {
            screen.SetClock(time);
            CountFrame();
        }
    }
};

TEST_F(FrameRateCount, FiguresAreHundredThenNinetyNineForFramesEveryTenMilliseconds)
{
    CountFramesEvery(10, 0, 1000);
    EXPECT_EQ(FrameRate.RateShown, 0);
    EXPECT_EQ(FrameRate.FramesCounted, 100);
    CountFramesEvery(10, 1000, 1010);
    EXPECT_EQ(FrameRate.RateShown, 100);
    EXPECT_EQ(FrameRate.FramesCounted, 0) << "the closing frame is counted in neither period";
    EXPECT_EQ(FrameRate.PeriodStart, 1000u);
    // The frames at 1010 to 1990 make 99, and the one at 2000 closes the period uncounted. The
    // first period had 100 because its opening frame at 0 was counted.
    CountFramesEvery(10, 1010, 2010);
    EXPECT_EQ(FrameRate.RateShown, 99);
    CountFramesEvery(10, 2010, 3010);
    EXPECT_EQ(FrameRate.RateShown, 99);
}

TEST_F(FrameRateCount, FirstFrameAfterALongPauseClosesThePeriodWithTheFramesBeforeIt)
{
    CountFramesEvery(10, 0, 510);
    CountFramesEvery(10, 5000, 5010);
    // Frames at 0 to 500 make 51. The figure is that plain count, not scaled down for the five
    // seconds that passed.
    EXPECT_EQ(FrameRate.RateShown, 51);
    EXPECT_EQ(FrameRate.PeriodStart, 5000u);
}

TEST_F(FrameRateCount, ElapsedTimeStaysRightAcrossTheClocksWrap)
{
    screen.SetClock(0xFFFFFF00u);
    CountFrame();
    screen.SetClock(0x00000100u); // 512 ms later
    CountFrame();
    EXPECT_EQ(FrameRate.FramesCounted, 2);
    EXPECT_EQ(FrameRate.RateShown, 0);
    EXPECT_EQ(FrameRate.PeriodStart, 0xFFFFFF00u);
    // The sum wraps to 744, which is below the period's start; only the unsigned 32-bit difference
    // still gives 1000 ms, just enough to close the period.
    screen.SetClock(0xFFFFFF00u + 1000u);
    CountFrame();
    EXPECT_EQ(FrameRate.RateShown, 2);
}

// The fresh period starts at a reading taken after the test, not the one the test used.
TEST_F(FrameRateCount, ClosingFrameStartsTheNextPeriodAtAFreshReading)
{
    screen.SetClock(0);
    CountFrame();
    int readings = 0;
    struct CountingScreen : platform::MemoryScreen {
        int* readings;
        // Each reading moves the clock on by 7 ms, which tells the readings apart: the first,
        // 1000, closes the period and the second, 1007, starts the next.
        std::uint32_t Milliseconds() override { return 1000 + 7 * static_cast<std::uint32_t>((*readings)++); }
    } counting;
    // Must be set before the frame is counted, as each clock reading goes through this pointer.
    counting.readings = &readings;
    {
        const test_support::InstalledScreen installed(&counting);
        CountFrame();
    }
    EXPECT_EQ(readings, 2);
    EXPECT_EQ(FrameRate.PeriodStart, 1007u);
    EXPECT_EQ(FrameRate.RateShown, 1);
}

} // namespace
