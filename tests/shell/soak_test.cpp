// A long run with faults drawn at random at every call site the program reaches: surface loss
// at each lock and at the flip, busy flips and locks, refused device contexts, failing
// restores and blits, picture files that go away and come back, loss of the whole display,
// deactivation and reactivation. The program must keep answering, bound the work of every
// frame, leak nothing and still end on Esc within one pass of its loop.
#include "platform/ddraw/display_events.h"
#include "tests/shell/program_harness.h"
#include "tests/support/live_objects.h"

#include <ddraw.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>

namespace {

using harness::Layout;
using platform::MemoryScreen;
using platform::Operation;
using platform::OperationCall;
using platform::ScreenPicture;
using platform::SurfaceRole;

// Frames per run, from the build (SOAK_FRAMES_PER_RUN), or from LUMIBLEND_SOAK_FRAMES for a
// longer soak on demand.
int SoakFrames()
{
    if (const char* frames = std::getenv("LUMIBLEND_SOAK_FRAMES"))
        return std::max(3, std::atoi(frames));
    return SOAK_FRAMES_PER_RUN;
}

// The most a frame may do: four tries at its pair of locks and four flips, with three restores
// for the locks and three for the flip.
constexpr int MostLocksPerFrame = 8;
constexpr int MostFlipsPerFrame = 4;
constexpr int MostRestoresPerFrame = 6;

// Runs of the soak: each layout with several seeds, so that the runs share the work.
constexpr int SeedsPerLayout = 4;

class Soak : public ::testing::TestWithParam<std::tuple<Layout, int>> {};

TEST_P(Soak, RandomFaultsAtEveryCallSiteNeverStopTheProgramOrLeak)
{
    const auto layout = std::get<0>(GetParam());
    const int seedIndex = std::get<1>(GetParam());
    const unsigned seed =
        20240611u + static_cast<unsigned>(seedIndex * 2) + (layout == Layout::Rgb555 ? 1u : 0u);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto chance = [&](double probability) { return std::bernoulli_distribution(probability)(random); };

    harness::ProgramRun program(layout);
    const int frames = SoakFrames();
    int started = 0;
    bool escPressed = false;
    int framesAfterEsc = 0;
    int locks = 0, flips = 0, restores = 0;
    int mostLocks = 0, mostFlips = 0, mostRestores = 0;
    const char* removed = nullptr;

    auto endFrame = [&] {
        mostLocks = std::max(mostLocks, locks);
        mostFlips = std::max(mostFlips, flips);
        mostRestores = std::max(mostRestores, restores);
        locks = flips = restores = 0;
    };
    auto startFrame = [&](MemoryScreen& screen) {
        endFrame();
        if (escPressed)
            ++framesAfterEsc;
        if (++started == frames) {
            screen.PressKey(VK_ESCAPE);
            escPressed = true;
            return;
        }
        // Events of the screen and the user, taken before the next frame; the rarest come once
        // at a fixed frame as well, so that even a short run meets them.
        if (chance(0.001) || started == frames / 2)
            screen.Deactivate();
        if (chance(0.002) || started == frames / 3)
            screen.LoseSurfaces();
        if (chance(0.002))
            screen.MovePointer();
        if (chance(0.002))
            screen.PressKey(chance(0.5) ? 'A' : VK_SPACE);
        if (removed == nullptr && (chance(0.002) || started == frames / 3)) {
            removed = chance(0.5) ? "bmp1.bmp" : "bmp2.bmp";
            program.pictures.Remove(removed);
        } else if (removed != nullptr && chance(0.2)) {
            program.pictures.Write(removed, removed[3] == '1' ? program.colour1 : program.colour2);
            removed = nullptr;
        }
    };

    program.screen.SetFaultHook([&](const OperationCall& call) -> HRESULT {
        MemoryScreen& screen = program.screen;
        switch (call.operation) {
        case Operation::Blt:
            if (call.role == SurfaceRole::BackBuffer)
                startFrame(screen);
            return chance(0.005) ? DDERR_GENERIC : S_OK;
        case Operation::BltFast: return chance(0.005) ? DDERR_SURFACEBUSY : S_OK;
        case Operation::Lock:
            ++locks;
            if (chance(0.004)) {
                platform::LoseDisplaySurfaces();
                return DDERR_SURFACELOST;
            }
            if (chance(0.01))
                return DDERR_SURFACELOST;
            return chance(0.004) ? DDERR_SURFACEBUSY : S_OK;
        case Operation::Flip:
            ++flips;
            if (chance(0.004)) {
                platform::LoseDisplaySurfaces();
                return DDERR_SURFACELOST;
            }
            if (chance(0.01))
                return DDERR_SURFACELOST;
            return chance(0.03) ? DDERR_WASSTILLDRAWING : S_OK;
        case Operation::GetDC: return chance(0.01) ? DDERR_CANTCREATEDC : S_OK;
        case Operation::Restore:
            restores += call.role == SurfaceRole::Primary;
            return chance(0.05) ? DDERR_WRONGMODE : S_OK;
        case Operation::CreateCompatibleDC:
            // Only once the display is set up: set-up is not what this run is about.
            return started > 0 && chance(0.01) ? E_FAIL : S_OK;
        default: return S_OK;
        }
    });
    program.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, 480);
        screen.AdvanceClock(10);
    });
    program.screen.OnIdle([&](MemoryScreen& screen) {
        EXPECT_FALSE(escPressed) << "blocked after Esc";
        if (chance(0.5))
            screen.LoseSurfaces();
        screen.Activate();
    });

    EXPECT_EQ(program.Run(), 0);
    endFrame();
    EXPECT_EQ(started, frames);
    EXPECT_EQ(framesAfterEsc, 0) << "a frame was rendered after Esc";
    EXPECT_LE(mostLocks, MostLocksPerFrame);
    EXPECT_LE(mostFlips, MostFlipsPerFrame);
    EXPECT_LE(mostRestores, MostRestoresPerFrame);
    // About one frame in twenty-five ends unshown or abandoned by the faults drawn here.
    EXPECT_GE(program.screen.PresentCount(), frames * 9 / 10) << "too few frames were shown";
    EXPECT_GT(program.screen.Waits(), 0) << "the run never deactivated";
    EXPECT_TRUE(program.screen.MessageBoxes().empty());
    EXPECT_TRUE(test_support::NothingAlive());
    EXPECT_FALSE(program.screen.InDisplayMode());
}

INSTANTIATE_TEST_SUITE_P(Runs, Soak,
                         ::testing::Combine(::testing::ValuesIn(harness::Layouts),
                                            ::testing::Range(0, SeedsPerLayout)),
                         [](const auto& info) {
                             return harness::LayoutName(std::get<0>(info.param)) + "Seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
