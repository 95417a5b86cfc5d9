// The program's pace on a display that refreshes at 60 Hz, end to end through WinMain on the
// in-memory screen: each flip waits for the refresh, so one frame is composed per refresh,
// every composed frame is shown, the fade moves one weight step per shown frame, and the
// frame-rate figure is the refresh rate.
#include "render/frame_rate.h"
#include "tests/shell/program_harness.h"

#include <ddraw.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using harness::Layout;
using platform::MemoryScreen;
using platform::ScreenPicture;

// 60 refreshes every 1000 ms: the n-th refresh at floor(n * 1000 / 60) ms, no drift.
constexpr std::uint32_t RefreshesPerSecond = 60;

std::uint32_t RefreshTime(int n)
{
    return static_cast<std::uint32_t>(n) * 1000 / RefreshesPerSecond;
}

// The weight a shown pixel of white blended over black has; in 5-6-5 each of the 32 weights
// gives a green of its own. -1 for a pixel that is no blend of the two.
int WeightOf(std::uint16_t pixel, const harness::ProgramRun& run)
{
    for (int weight = 0; weight < 32; ++weight) {
        if (harness::ReferenceBlend(run.Picture1(), run.Picture2(), weight, run.layout) == pixel)
            return weight;
    }
    return -1;
}

TEST(FramePacing, EveryComposedFrameIsShownOneWeightStepAfterTheLastAtTheRefreshRate)
{
    harness::ProgramRun run(Layout::Rgb565, harness::White, harness::Black);
    run.screen.SetRefreshInterval(1000, RefreshesPerSecond);
    constexpr int frames = 2 * 64; // two whole fade cycles
    struct Shown {
        std::uint32_t time;
        int weight;
        int figure;
    };
    std::vector<Shown> shown;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        // Read where the text never reaches; the whole frame is then compared with that weight's.
        const int weight = WeightOf(picture.pixels[240 * picture.pitch / 2 + 320], run);
        const int figure = FrameRate.RateShown;
        shown.push_back({screen.Milliseconds(), weight, figure});
        run.Check(picture, run.Expected(run.Picture1(), weight < 0 ? 0 : weight, figure),
                  "shown" + std::to_string(shown.size() - 1));
        if (shown.size() == frames)
            screen.PressKey(VK_ESCAPE);
    });
    const std::uint32_t firstTime = run.screen.Milliseconds();
    ASSERT_EQ(run.Run(), 0);

    ASSERT_EQ(shown.size(), std::size_t{frames});
    EXPECT_EQ(run.screen.PresentCount(), frames) << "Esc ended the run before another frame";
    EXPECT_EQ(harness::CountOperations(run.screen.Operations(), platform::Operation::Flip,
                                       platform::SurfaceRole::Primary),
              frames)
        << "every flip the program made was taken: no composed frame went unshown";
    int turns = 0;
    for (int n = 0; n < frames; ++n) {
        SCOPED_TRACE("shown frame " + std::to_string(n));
        const Shown& frame = shown[static_cast<std::size_t>(n)];
        EXPECT_EQ(frame.time, firstTime + RefreshTime(n)) << "one frame composed per refresh";
        ASSERT_GE(frame.weight, 0) << "not a blend of the two pictures";
        EXPECT_EQ(frame.weight, harness::WeightOfBlendedFrame(n));
        if (n > 0) {
            const int previous = shown[static_cast<std::size_t>(n - 1)].weight;
            const int step = std::abs(frame.weight - previous);
            // The weight repeats only at its turning points, 31 on the way up, 0 on the way down.
            EXPECT_TRUE(step == 1 || (step == 0 && (frame.weight == 0 || frame.weight == 31)))
                << previous << " then " << frame.weight;
            turns += step == 0;
        }
        if (frame.time < firstTime + 1000) {
            EXPECT_EQ(frame.figure, 0) << "no counting period has closed yet";
        } else {
            EXPECT_NEAR(frame.figure, 60, 1) << "at " << frame.time << " ms";
        }
    }
    EXPECT_EQ(turns, 3) << "31, 0 and 31 again in two cycles";
    EXPECT_LE(run.screen.Milliseconds() - shown.back().time, RefreshTime(1) + 1)
        << "Esc ended the program within a refresh of the last frame";
}

} // namespace
