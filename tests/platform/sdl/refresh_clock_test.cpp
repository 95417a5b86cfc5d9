#include "platform/sdl/refresh_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::RefreshClock;

constexpr std::int64_t Refresh60 = 1'000'000'000 / 60; // 16,666,666 ns
constexpr std::int64_t Millisecond = 1'000'000;
constexpr std::int64_t ModeAt = 5'000'000'000;

TEST(RefreshClock, ByTheClockAPictureIsTakenAtTheNextRefreshOnTheModesGrid)
{
    const struct {
        std::int64_t presentedAt;
        std::int64_t takenAt;
    } cases[] = {
        {ModeAt, ModeAt + Refresh60},                   // at the mode's own moment: the next one
        {ModeAt + 5 * Millisecond, ModeAt + Refresh60}, // within the first refresh
        {ModeAt + Refresh60 - 1, ModeAt + Refresh60},   // just before it
        {ModeAt + Refresh60, ModeAt + 2 * Refresh60},   // on a refresh: the one after
        {ModeAt + 100 * Refresh60 + 7, ModeAt + 101 * Refresh60},
        {ModeAt - Millisecond, ModeAt + Refresh60}, // a clock read before the mode was set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "presented " << c.presentedAt - ModeAt << " ns after the mode");
        RefreshClock clock(true);
        clock.DisplayOpened(60);
        clock.ModeSet(ModeAt);
        EXPECT_TRUE(clock.PictureTaken(ModeAt));
        clock.Presented(c.presentedAt);
        EXPECT_EQ(clock.TakenAt(), c.takenAt);
        EXPECT_FALSE(clock.PictureTaken(c.takenAt - 1));
        EXPECT_TRUE(clock.PictureTaken(c.takenAt));
        EXPECT_EQ(clock.TakenAt(), 0);
    }
}

TEST(RefreshClock, TakesTheDisplaysRateAndSixtyWhereItReportsNone)
{
    const struct {
        int refreshRate;
        std::int64_t nanoseconds;
    } cases[] = {{60, Refresh60}, {144, 6'944'444}, {75, 13'333'333}, {0, Refresh60}, {-1, Refresh60}};
    for (const auto& c : cases) {
        RefreshClock clock(true);
        clock.DisplayOpened(c.refreshRate);
        EXPECT_EQ(clock.RefreshNanoseconds(), c.nanoseconds) << c.refreshRate << " Hz";
    }
}

TEST(RefreshClock, NotWaitingForTheDisplayTakesEveryPictureAtOnce)
{
    RefreshClock clock(false);
    clock.DisplayOpened(60);
    clock.ModeSet(ModeAt);
    clock.Presented(ModeAt + Millisecond);
    EXPECT_EQ(clock.TakenAt(), 0);
    EXPECT_TRUE(clock.PictureTaken(ModeAt + Millisecond));
}

// A sleep interrupted by a signal goes back to sleep to the same absolute deadline; giving the
// mode back leaves nothing to wait for.
TEST(RefreshClock, TheDeadlineHoldsUntilTheWaitEndsOrTheModeIsGivenBack)
{
    RefreshClock clock(true);
    clock.DisplayOpened(60);
    clock.ModeSet(ModeAt);
    clock.Presented(ModeAt + Millisecond);
    const std::int64_t deadline = clock.TakenAt();
    EXPECT_FALSE(clock.PictureTaken(ModeAt + 3 * Millisecond)); // where a signal woke the sleep
    EXPECT_EQ(clock.TakenAt(), deadline);
    clock.Waited();
    EXPECT_EQ(clock.TakenAt(), 0);
    EXPECT_TRUE(clock.PictureTaken(ModeAt + 3 * Millisecond));

    clock.Presented(ModeAt + 2 * Refresh60);
    ASSERT_EQ(clock.TakenAt(), ModeAt + 3 * Refresh60);
    clock.ModeGivenBack();
    EXPECT_EQ(clock.TakenAt(), 0);
    EXPECT_TRUE(clock.PictureTaken(ModeAt + 2 * Refresh60));
}

} // namespace
