// Frames as the program shows them, end to end through WinMain on the in-memory screen, in both
// 16-bit layouts: the blend at each weight with the frame-rate text on top, rows at the locks'
// pitch, and how a frame ends when a lock, the text or the flip fails.
#include "platform/ddraw/display_events.h"
#include "platform/user/load_image.h"
#include "render/frame.h"
#include "render/frame_rate.h"
#include "tests/shell/program_harness.h"
#include "tests/support/live_objects.h"

#include <ddraw.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using harness::Black;
using harness::Blue;
using harness::Green;
using harness::Layout;
using harness::Red;
using harness::White;
using platform::MemoryScreen;
using platform::Operation;
using platform::OperationCall;
using platform::ScreenFrame;
using platform::ScreenPicture;
using platform::SurfaceRole;

bool Is(const OperationCall& call, Operation operation, SurfaceRole role)
{
    return call.operation == operation && call.role == role;
}

// ---------------------------------------------------------------------------------------------
// What the frames show.

struct PicturePair {
    const char* name;
    harness::Colour picture1;
    harness::Colour picture2;
    std::uint16_t at565[4]; // at weights 0, 1, 16 and 31
    std::uint16_t at555[4];
};

const PicturePair PicturePairs[] = {
    {"WhiteOverBlack", White, Black, {0x0000, 0x0020, 0x7BEF, 0xF7BE}, {0x0000, 0x0000, 0x3DEF, 0x7BDE}},
    {"BlackOverWhite", Black, White, {0xFFFF, 0xF7BE, 0x7BEF, 0x0020}, {0x7FFF, 0x7BDE, 0x3DEF, 0x0000}},
    {"RedOverBlue", Red, Blue, {0x001F, 0x001E, 0x780F, 0xF000}, {0x001F, 0x001E, 0x3C0F, 0x7800}},
    {"GreenOverRed", Green, Red, {0xF800, 0xF020, 0x7BE0, 0x07A0}, {0x7C00, 0x7800, 0x3DE0, 0x03C0}},
};

void PrintTo(const PicturePair& pair, std::ostream* out)
{
    *out << pair.name;
}

const int TableWeights[] = {0, 1, 16, 31};

// The tables' value where they give one, else the field-by-field reference, which the tables
// check where they overlap.
std::uint16_t ExpectedPixel(const PicturePair& pair, Layout layout, int weight)
{
    const std::uint16_t* table = layout == Layout::Rgb565 ? pair.at565 : pair.at555;
    for (int i = 0; i < 4; ++i) {
        if (TableWeights[i] == weight)
            return table[i];
    }
    return harness::ReferenceBlend(harness::ToPixel(pair.picture1, layout),
                                   harness::ToPixel(pair.picture2, layout), weight, layout);
}

class FrameContent : public ::testing::TestWithParam<std::tuple<Layout, PicturePair>> {};

TEST_P(FrameContent, EachFrameIsTheBlendAtItsWeightWithTheCountedRateOnTop)
{
    const auto layout = std::get<0>(GetParam());
    const auto& pair = std::get<1>(GetParam());
    const std::uint16_t* table = layout == Layout::Rgb565 ? pair.at565 : pair.at555;
    const std::uint16_t picture1 = harness::ToPixel(pair.picture1, layout);
    const std::uint16_t picture2 = harness::ToPixel(pair.picture2, layout);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(harness::ReferenceBlend(picture1, picture2, TableWeights[i], layout), table[i])
            << "the reference disagrees with the table at weight " << TableWeights[i];
    }

    harness::ProgramRun run(layout, pair.picture1, pair.picture2);
    // A frame every 10 ms from 0: the frame at 1000 ms closes the first period with the 100
    // frames before it, the one at 2000 ms the second with 99, as each closing frame is
    // counted in neither period.
    constexpr int frames = 205;
    int shown = 0;
    std::map<std::pair<int, int>, ScreenFrame> expectedFrames; // by weight and figure
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        const int weight = harness::WeightOfBlendedFrame(shown);
        const int figure = shown < 100 ? 0 : shown < 200 ? 100 : 99;
        auto [expected, made] = expectedFrames.try_emplace({weight, figure});
        if (made) {
            expected->second = harness::UniformFrame(ExpectedPixel(pair, layout, weight), layout);
            harness::DrawFrameRateText(expected->second, figure);
        }
        run.Check(picture, expected->second, "frame" + std::to_string(shown));
        ++shown;
        screen.AdvanceClock(10);
        if (shown == frames)
            screen.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, frames);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FrameContent, harness::InBothLayouts(PicturePairs), harness::CaseName());

class ExpectedText : public ::testing::TestWithParam<Layout> {};

// The comparisons would pass without any text if the text drawing drew nothing at all.
TEST_P(ExpectedText, IsRedAndStartsAtTenTen)
{
    const Layout layout = GetParam();
    ScreenFrame frame = harness::UniformFrame(0, layout);
    harness::DrawFrameRateText(frame, 0);
    const std::uint16_t red = harness::ToPixel(harness::Red, layout);
    int redPixels = 0;
    int left = frame.width;
    int top = frame.height;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const std::uint16_t pixel = frame.At(x, y);
            ASSERT_TRUE(pixel == 0 || pixel == red) << "(" << x << ", " << y << ")";
            if (pixel == red) {
                ++redPixels;
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    }
    EXPECT_GT(redPixels, 20);
    EXPECT_GE(left, 10);
    EXPECT_GE(top, 10);
    EXPECT_LT(left, 14);
    EXPECT_LT(top, 20);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExpectedText, ::testing::ValuesIn(harness::Layouts), harness::CaseName());

class RenderFrame : public ::testing::TestWithParam<Layout> {};

// Display memory that pads its rows: each lock's pitch is followed, so every row blends whole.
TEST_P(RenderFrame, BlendsPaddedRowsWholeAtTheLocksPitch)
{
    harness::ProgramRun run(GetParam());
    run.screen.SetRowPadding(96);
    constexpr int frames = 34;
    int shown = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        run.CheckWhole(picture, harness::WeightOfBlendedFrame(shown), shown);
        if (++shown == frames)
            screen.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, frames);
}

// ---------------------------------------------------------------------------------------------
// How a frame ends when one of its calls fails.

enum class Ending { Shown, Abandoned, Unshown };
enum class Content { Blend, OverBlack, Black, NoText };

struct FaultSite {
    Operation operation;
    SurfaceRole role; // the program locks only picture 2 of the off-screen surfaces
};

bool Is(const OperationCall& call, const FaultSite& site)
{
    return Is(call, site.operation, site.role);
}

struct FaultCase {
    const char* name;
    FaultSite site;
    HRESULT result;
    int times;         // consecutive calls that fail
    bool loseSurfaces; // the display takes every surface's memory away at the first of them
    Ending ending;
    Content content; // of the faulted frame, when it is shown
    int restores;    // restores the faulted frame makes
};

// Where a frame can fail: the call and the surface it is made on.
constexpr FaultSite BackBufferLock{Operation::Lock, SurfaceRole::BackBuffer};
constexpr FaultSite PictureLock{Operation::Lock, SurfaceRole::OffScreen};
constexpr FaultSite PrimaryFlip{Operation::Flip, SurfaceRole::Primary};
constexpr FaultSite BackBufferContext{Operation::GetDC, SurfaceRole::BackBuffer};

const FaultCase FaultCases[] = {
    // Restored memory comes back black, and the clear and the copy are not repeated.
    {"BackBufferLockLost", BackBufferLock, DDERR_SURFACELOST, 1, true, Ending::Shown, Content::OverBlack, 1},
    {"BackBufferLockLostThrice", BackBufferLock, DDERR_SURFACELOST, 3, false, Ending::Shown, Content::Blend,
     3},
    {"BackBufferLockLostFourTimes", BackBufferLock, DDERR_SURFACELOST, 4, false, Ending::Abandoned,
     Content::Blend, 3},
    {"PictureLockLost", PictureLock, DDERR_SURFACELOST, 1, true, Ending::Shown, Content::OverBlack, 1},
    {"PictureLockLostThrice", PictureLock, DDERR_SURFACELOST, 3, false, Ending::Shown, Content::Blend, 3},
    {"PictureLockLostFourTimes", PictureLock, DDERR_SURFACELOST, 4, false, Ending::Abandoned, Content::Blend,
     3},
    // The restored back buffer is flipped as it is: black, without the text.
    {"FlipLost", PrimaryFlip, DDERR_SURFACELOST, 1, true, Ending::Shown, Content::Black, 1},
    {"FlipLostThrice", PrimaryFlip, DDERR_SURFACELOST, 3, false, Ending::Shown, Content::Blend, 3},
    {"FlipLostFourTimes", PrimaryFlip, DDERR_SURFACELOST, 4, false, Ending::Unshown, Content::Blend, 3},
    {"FlipBusy", PrimaryFlip, DDERR_WASSTILLDRAWING, 1, false, Ending::Unshown, Content::Blend, 0},
    {"BackBufferLockBusy", BackBufferLock, DDERR_SURFACEBUSY, 1, false, Ending::Abandoned, Content::Blend, 0},
    {"BackBufferLockFails", BackBufferLock, DDERR_GENERIC, 1, false, Ending::Abandoned, Content::Blend, 0},
    {"PictureLockBusy", PictureLock, DDERR_SURFACEBUSY, 1, false, Ending::Abandoned, Content::Blend, 0},
    {"PictureLockFails", PictureLock, DDERR_GENERIC, 1, false, Ending::Abandoned, Content::Blend, 0},
    {"TextContextRefused", BackBufferContext, DDERR_CANTCREATEDC, 1, false, Ending::Shown, Content::NoText,
     0},
};

void PrintTo(const FaultCase& fault, std::ostream* out)
{
    *out << fault.name;
}

// What the process-wide state and the screen were as a frame began.
struct FrameStart {
    std::size_t operation; // index of the frame's first operation, its clear
    int fadeWeight;
    int framesCounted;
    int rateShown;
    int presents;
    ScreenFrame screen;
};

class FrameFault : public ::testing::TestWithParam<std::tuple<Layout, FaultCase>> {};

TEST_P(FrameFault, EndsTheFrameAsTheFailedCallRequiresAndTheNextFrameIsWhole)
{
    const auto layout = std::get<0>(GetParam());
    const auto& fault = std::get<1>(GetParam());
    harness::ProgramRun run(layout);
    constexpr int faultedFrame = 5;
    constexpr int framesToShow = 10;

    std::vector<FrameStart> starts;
    std::vector<std::size_t> failedCalls;
    int matchingCalls = 0;
    run.screen.SetFaultHook([&](const OperationCall& call) -> HRESULT {
        const std::size_t index = run.screen.Operations().size() - 1;
        if (Is(call, Operation::Blt, SurfaceRole::BackBuffer)) {
            starts.push_back({index, Fade.FadeWeight, FrameRate.FramesCounted, FrameRate.RateShown,
                              run.screen.PresentCount(), run.screen.Capture()});
        }
        if (!Is(call, fault.site))
            return S_OK;
        const int n = matchingCalls++;
        if (n < faultedFrame || n >= faultedFrame + fault.times)
            return S_OK;
        failedCalls.push_back(index);
        if (fault.loseSurfaces)
            platform::LoseDisplaySurfaces();
        return fault.result;
    });

    int shown = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        const bool skipped = fault.ending == Ending::Unshown && shown >= faultedFrame;
        const int weight = harness::WeightOfBlendedFrame(skipped ? shown + 1 : shown);
        ScreenFrame expected = run.Expected(run.Picture1(), weight);
        if (shown == faultedFrame && fault.ending == Ending::Shown) {
            switch (fault.content) {
            case Content::Blend: break;
            case Content::OverBlack: expected = run.Expected(0, weight); break;
            case Content::Black: expected = harness::UniformFrame(0, layout); break;
            case Content::NoText:
                expected = harness::UniformFrame(
                    harness::ReferenceBlend(run.Picture1(), run.Picture2(), weight, layout), layout);
                break;
            }
        }
        run.Check(picture, expected, "shown" + std::to_string(shown));
        if (++shown == framesToShow)
            screen.PressKey(VK_ESCAPE);
    });

    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, framesToShow);
    ASSERT_GT(starts.size(), static_cast<std::size_t>(faultedFrame + 1));
    ASSERT_EQ(failedCalls.size(), static_cast<std::size_t>(fault.times));

    const auto& operations = run.screen.Operations();
    const std::size_t begin = starts[faultedFrame].operation;
    const std::size_t end = starts[faultedFrame + 1].operation;
    auto countInFrame = [&](Operation operation, SurfaceRole role) {
        return static_cast<int>(
            std::count_if(operations.begin() + static_cast<std::ptrdiff_t>(begin),
                          operations.begin() + static_cast<std::ptrdiff_t>(end),
                          [&](const OperationCall& call) { return Is(call, operation, role); }));
    };
    // One restore of the flip chain per RestoreSurfaces.
    EXPECT_EQ(countInFrame(Operation::Restore, SurfaceRole::Primary), fault.restores);
    const bool blended = fault.ending != Ending::Abandoned;
    const bool flipLost = fault.site.operation == Operation::Flip && fault.result == DDERR_SURFACELOST;
    const int expectedFlips = !blended ? 0 : flipLost ? std::min(fault.times + 1, 4) : 1;
    EXPECT_EQ(countInFrame(Operation::Flip, SurfaceRole::Primary), expectedFlips);
    const bool textDrawn = blended && fault.content != Content::NoText;
    EXPECT_EQ(countInFrame(Operation::ReleaseDC, SurfaceRole::BackBuffer), textDrawn ? 1 : 0)
        << "a context that was never lent is not given back";

    // The weight and the counter move once per blended frame; the screen changes only when the
    // frame is shown.
    const FrameStart& before = starts[faultedFrame];
    const FrameStart& after = starts[faultedFrame + 1];
    EXPECT_EQ(after.fadeWeight, harness::WeightOfBlendedFrame(faultedFrame + (blended ? 1 : 0)));
    EXPECT_EQ(after.framesCounted, before.framesCounted + (blended ? 1 : 0));
    EXPECT_EQ(after.rateShown, before.rateShown);
    EXPECT_EQ(after.presents, before.presents + (fault.ending == Ending::Shown ? 1 : 0));
    if (fault.ending != Ending::Shown) {
        EXPECT_TRUE(after.screen.pixels == before.screen.pixels)
            << "the screen changed without a frame shown";
    }

    // A failed lock of picture 2 lets go of the back buffer at once. After a loss the back
    // buffer is locked again, after the restore and before picture 2.
    if (fault.site.operation == Operation::Lock && fault.site.role == SurfaceRole::OffScreen) {
        for (const std::size_t failed : failedCalls) {
            ASSERT_LT(failed + 1, operations.size());
            EXPECT_TRUE(Is(operations[failed + 1], Operation::Unlock, SurfaceRole::BackBuffer))
                << "after call " << failed;
        }
        if (fault.result == DDERR_SURFACELOST && fault.ending == Ending::Shown) {
            std::size_t lastRestore = 0;
            std::size_t relock = 0;
            std::size_t pictureLock = 0;
            for (std::size_t i = failedCalls.back() + 1; i < end; ++i) {
                if (Is(operations[i], Operation::Restore, SurfaceRole::Primary))
                    lastRestore = i;
                if (Is(operations[i], Operation::Lock, SurfaceRole::BackBuffer) && relock == 0)
                    relock = i;
                if (Is(operations[i], Operation::Lock, SurfaceRole::OffScreen) && pictureLock == 0)
                    pictureLock = i;
            }
            EXPECT_LT(lastRestore, relock);
            EXPECT_LT(relock, pictureLock);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FrameFault, harness::InBothLayouts(FaultCases), harness::CaseName());

// ---------------------------------------------------------------------------------------------
// Loss that does not end.

struct LossCase {
    const char* name;
    FaultSite site;
    bool blends; // whether the frames still blend before the failing call
};

const LossCase LossCases[] = {
    {"AtTheBackBufferLock", BackBufferLock, false},
    {"AtThePictureLock", PictureLock, false},
    {"AtTheFlip", PrimaryFlip, true},
};

void PrintTo(const LossCase& loss, std::ostream* out)
{
    *out << loss.name;
}

class EndlessLoss : public ::testing::TestWithParam<std::tuple<Layout, LossCase>> {};

TEST_P(EndlessLoss, EveryFrameGivesUpAfterThreeRestoresAndEscStillEndsTheProgram)
{
    const auto layout = std::get<0>(GetParam());
    const auto& loss = std::get<1>(GetParam());
    harness::ProgramRun run(layout);
    constexpr int shownBeforeLoss = 3;
    constexpr int lostFrames = 5;

    std::vector<std::size_t> starts;
    bool escPressed = false;
    std::size_t framesAfterEsc = 0;
    run.screen.SetFaultHook([&](const OperationCall& call) -> HRESULT {
        if (Is(call, Operation::Blt, SurfaceRole::BackBuffer)) {
            if (escPressed)
                ++framesAfterEsc;
            starts.push_back(run.screen.Operations().size() - 1);
            if (starts.size() == shownBeforeLoss + lostFrames + 1) {
                run.screen.PressKey(VK_ESCAPE);
                escPressed = true;
            }
        }
        if (starts.size() > shownBeforeLoss && Is(call, loss.site))
            return DDERR_SURFACELOST;
        return S_OK;
    });

    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.screen.PresentCount(), shownBeforeLoss);
    EXPECT_EQ(framesAfterEsc, 0u) << "a frame was rendered after Esc";
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(shownBeforeLoss + lostFrames + 1));
    const auto& operations = run.screen.Operations();
    for (std::size_t frame = shownBeforeLoss; frame + 1 < starts.size(); ++frame) {
        int calls = 0;
        int restores = 0;
        for (std::size_t i = starts[frame]; i < starts[frame + 1]; ++i) {
            calls += Is(operations[i], loss.site);
            restores += Is(operations[i], Operation::Restore, SurfaceRole::Primary);
        }
        EXPECT_EQ(calls, 4) << "frame " << frame;
        EXPECT_EQ(restores, 3) << "frame " << frame;
    }
    const int blended = shownBeforeLoss + (loss.blends ? lostFrames + 1 : 0);
    EXPECT_EQ(Fade.FadeWeight, harness::WeightOfBlendedFrame(blended));
    EXPECT_EQ(FrameRate.FramesCounted, blended);
    EXPECT_TRUE(test_support::NothingAlive());
}

INSTANTIATE_TEST_SUITE_P(Losses, EndlessLoss, harness::InBothLayouts(LossCases), harness::CaseName());

// A picture whose file is gone cannot be refilled, so its surface stays lost until the file is
// back; meanwhile frames are given up and the loop goes on.
TEST_P(RenderFrame, RecoversFromLossOnceAPictureFileThatWentAwayIsBack)
{
    harness::ProgramRun run(GetParam());
    constexpr int lossFrame = 3;
    constexpr int fileBackFrame = 8;
    constexpr int framesToShow = 8;

    int frame = -1;
    run.screen.SetFaultHook([&](const OperationCall& call) -> HRESULT {
        if (Is(call, Operation::Blt, SurfaceRole::BackBuffer)) {
            ++frame;
            if (frame == lossFrame) {
                // Known to the stand-in, the file would be served from its last good reading.
                platform::ForgetPictureFiles();
                run.pictures.Remove("bmp2.bmp");
                platform::LoseDisplaySurfaces();
            }
            if (frame == fileBackFrame)
                run.pictures.Write("bmp2.bmp", run.colour2);
            if (frame > lossFrame && frame < fileBackFrame) {
                EXPECT_EQ(run.screen.PresentCount(), lossFrame) << "frame " << frame;
            }
        }
        return S_OK;
    });
    int shown = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        // The abandoned frames moved nothing: the weights go on where they stopped.
        run.CheckWhole(picture, harness::WeightOfBlendedFrame(shown), shown);
        if (++shown == framesToShow)
            screen.PressKey(VK_ESCAPE);
    });

    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, framesToShow);
    EXPECT_EQ(frame, fileBackFrame + framesToShow - lossFrame - 1);
    const auto& lines = run.screen.DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "handle is null\n"), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Layouts, RenderFrame, ::testing::ValuesIn(harness::Layouts), harness::CaseName());

} // namespace
