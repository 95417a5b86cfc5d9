// Frames as the program shows them, end to end through WinMain on the in-memory screen, in both
// 16-bit layouts: the blend at each weight with the frame-rate text on top, rows at the locks'
// pitch, and how a frame ends when a lock, the text or the flip fails.
#include "platform/core/display_events.h"
#include "render/frame.h"
#include "render/frame_rate.h"
#include "tests/shell/program_harness.h"

#include <ddraw.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using harness::Layout;
using platform::MemoryScreen;
using platform::Operation;
using platform::OperationCall;
using platform::ScreenFrame;
using platform::ScreenPicture;
using platform::SurfaceRole;

const Layout Layouts[] = {Layout::Rgb565, Layout::Rgb555};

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
    std::uint16_t at565[4];  // at weights 0, 1, 16 and 31
    std::uint16_t at555[4];
};

const PicturePair PicturePairs[] = {
    {"WhiteOverBlack", harness::White, harness::Black, {0x0000, 0x0020, 0x7BEF, 0xF7BE}, {0x0000, 0x0000, 0x3DEF, 0x7BDE}},
    {"BlackOverWhite", harness::Black, harness::White, {0xFFFF, 0xF7BE, 0x7BEF, 0x0020}, {0x7FFF, 0x7BDE, 0x3DEF, 0x0000}},
    {"RedOverBlue", harness::Red, harness::Blue, {0x001F, 0x001E, 0x780F, 0xF000}, {0x001F, 0x001E, 0x3C0F, 0x7800}},
    {"GreenOverRed", harness::Green, harness::Red, {0xF800, 0xF020, 0x7BE0, 0x07A0}, {0x7C00, 0x7800, 0x3DE0, 0x03C0}},
};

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
    return harness::ReferenceBlend(harness::ToPixel(pair.picture1, layout), harness::ToPixel(pair.picture2, layout),
                                   weight, layout);
}

class FrameContent : public ::testing::TestWithParam<std::tuple<Layout, PicturePair>> {};

TEST_P(FrameContent, EachFrameIsTheBlendAtItsWeightWithTheCountedRateOnTop)
{
    const auto [layout, pair] = GetParam();
    const std::uint16_t* table = layout == Layout::Rgb565 ? pair.at565 : pair.at555;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(harness::ReferenceBlend(harness::ToPixel(pair.picture1, layout), harness::ToPixel(pair.picture2, layout),
                                          TableWeights[i], layout),
                  table[i])
            << "the reference disagrees with the table at weight " << TableWeights[i];
    }

    harness::ProgramRun run(layout, pair.picture1, pair.picture2);
    // A frame every 10 ms from 0: the frame at 1000 ms closes the first period with the 100
    // frames before it, the one at 2000 ms the second with 99, as each closing frame is
    // counted in neither period.
    constexpr int frames = 205;
    int shown = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        const int figure = shown < 100 ? 0 : shown < 200 ? 100 : 99;
        ScreenFrame expected =
            harness::UniformFrame(ExpectedPixel(pair, layout, harness::WeightOfBlendedFrame(shown)), layout);
        harness::DrawFrameRateText(expected, figure);
        run.Check(picture, expected, "frame" + std::to_string(shown));
        ++shown;
        screen.AdvanceClock(10);
        if (shown == frames)
            screen.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, frames);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FrameContent, ::testing::Combine(::testing::ValuesIn(Layouts), ::testing::ValuesIn(PicturePairs)),
                         [](const auto& info) {
                             return harness::LayoutName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

class LayoutTest : public ::testing::TestWithParam<Layout> {};

std::string LayoutParamName(const ::testing::TestParamInfo<Layout>& info)
{
    return harness::LayoutName(info.param);
}

// The comparison would pass without any text if the text drawing drew nothing at all.
TEST_P(LayoutTest, ReferenceTextIsRedAndStartsAtTenTen)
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

// Display memory that pads its rows: each lock's pitch is followed, so every row blends whole.
TEST_P(LayoutTest, PaddedRowsBlendWholeAtTheLocksPitch)
{
    harness::ProgramRun run(GetParam());
    run.screen.SetRowPadding(96);
    constexpr int frames = 34;
    int shown = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        run.Check(picture, run.Expected(run.Picture1(), harness::WeightOfBlendedFrame(shown)), "frame" + std::to_string(shown));
        if (++shown == frames)
            screen.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, frames);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::ValuesIn(Layouts), LayoutParamName);

// ---------------------------------------------------------------------------------------------
// How a frame ends when one of its calls fails.

enum class Ending { Shown, Abandoned, Unshown };
enum class Content { Blend, OverBlack, Black, NoText };

struct FrameFault {
    const char* name;
    Operation operation;
    SurfaceRole role;  // the program locks only picture 2 of the off-screen surfaces
    HRESULT result;
    int times;          // consecutive calls that fail
    bool loseSurfaces;  // the display takes every surface's memory away at the first of them
    Ending ending;
    Content content;    // of the faulted frame, when it is shown
    int restores;       // restores the faulted frame makes
};

const FrameFault FrameFaults[] = {
    // Restored memory comes back black, and the clear and the copy are not repeated.
    {"BackBufferLockLost", Operation::Lock, SurfaceRole::BackBuffer, DDERR_SURFACELOST, 1, true, Ending::Shown, Content::OverBlack, 1},
    {"BackBufferLockLostThrice", Operation::Lock, SurfaceRole::BackBuffer, DDERR_SURFACELOST, 3, false, Ending::Shown, Content::Blend, 3},
    {"BackBufferLockLostBeyondTheBound", Operation::Lock, SurfaceRole::BackBuffer, DDERR_SURFACELOST, 4, false, Ending::Abandoned, Content::Blend, 3},
    {"PictureLockLost", Operation::Lock, SurfaceRole::OffScreen, DDERR_SURFACELOST, 1, true, Ending::Shown, Content::OverBlack, 1},
    {"PictureLockLostThrice", Operation::Lock, SurfaceRole::OffScreen, DDERR_SURFACELOST, 3, false, Ending::Shown, Content::Blend, 3},
    {"PictureLockLostBeyondTheBound", Operation::Lock, SurfaceRole::OffScreen, DDERR_SURFACELOST, 4, false, Ending::Abandoned, Content::Blend, 3},
    // The restored back buffer is flipped as it is: black, without the text.
    {"FlipLost", Operation::Flip, SurfaceRole::Primary, DDERR_SURFACELOST, 1, true, Ending::Shown, Content::Black, 1},
    {"FlipLostThrice", Operation::Flip, SurfaceRole::Primary, DDERR_SURFACELOST, 3, false, Ending::Shown, Content::Blend, 3},
    {"FlipLostBeyondTheBound", Operation::Flip, SurfaceRole::Primary, DDERR_SURFACELOST, 4, false, Ending::Unshown, Content::Blend, 3},
    {"FlipBusy", Operation::Flip, SurfaceRole::Primary, DDERR_WASSTILLDRAWING, 1, false, Ending::Unshown, Content::Blend, 0},
    {"BackBufferLockBusy", Operation::Lock, SurfaceRole::BackBuffer, DDERR_SURFACEBUSY, 1, false, Ending::Abandoned, Content::Blend, 0},
    {"BackBufferLockFails", Operation::Lock, SurfaceRole::BackBuffer, DDERR_GENERIC, 1, false, Ending::Abandoned, Content::Blend, 0},
    {"PictureLockBusy", Operation::Lock, SurfaceRole::OffScreen, DDERR_SURFACEBUSY, 1, false, Ending::Abandoned, Content::Blend, 0},
    {"PictureLockFails", Operation::Lock, SurfaceRole::OffScreen, DDERR_GENERIC, 1, false, Ending::Abandoned, Content::Blend, 0},
    {"TextContextRefused", Operation::GetDC, SurfaceRole::BackBuffer, DDERR_CANTCREATEDC, 1, false, Ending::Shown, Content::NoText, 0},
};

// What the process-wide state and the screen were as a frame began.
struct FrameStart {
    std::size_t operation;  // index of the frame's first operation, its clear
    int fadeWeight;
    int framesCounted;
    int rateShown;
    int presents;
    ScreenFrame screen;
};

class FrameFaultTest : public ::testing::TestWithParam<std::tuple<Layout, FrameFault>> {};

TEST_P(FrameFaultTest, EndsTheFrameAsTheFailedCallRequiresAndTheNextFrameIsWhole)
{
    const auto [layout, fault] = GetParam();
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
        if (!Is(call, fault.operation, fault.role))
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
                expected = harness::UniformFrame(harness::ReferenceBlend(run.Picture1(), run.Picture2(), weight, layout), layout);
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
        return static_cast<int>(std::count_if(operations.begin() + static_cast<std::ptrdiff_t>(begin),
                                              operations.begin() + static_cast<std::ptrdiff_t>(end),
                                              [&](const OperationCall& call) { return Is(call, operation, role); }));
    };
    // One restore of the flip chain per RestoreSurfaces.
    EXPECT_EQ(countInFrame(Operation::Restore, SurfaceRole::Primary), fault.restores);
    const bool blended = fault.ending != Ending::Abandoned;
    const bool flipLost = fault.operation == Operation::Flip && fault.result == DDERR_SURFACELOST;
    const int expectedFlips = !blended ? 0 : flipLost ? std::min(fault.times + 1, 4) : 1;
    EXPECT_EQ(countInFrame(Operation::Flip, SurfaceRole::Primary), expectedFlips);
    EXPECT_EQ(countInFrame(Operation::ReleaseDC, SurfaceRole::BackBuffer), blended && fault.content != Content::NoText ? 1 : 0)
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
        EXPECT_TRUE(after.screen.pixels == before.screen.pixels) << "the screen changed without a frame shown";
    }

    // A failed lock of picture 2 lets go of the back buffer at once. After a loss the back
    // buffer is locked again, after the restore and before picture 2.
    if (fault.operation == Operation::Lock && fault.role == SurfaceRole::OffScreen) {
        for (const std::size_t failed : failedCalls) {
            ASSERT_LT(failed + 1, operations.size());
            EXPECT_TRUE(Is(operations[failed + 1], Operation::Unlock, SurfaceRole::BackBuffer)) << "after call " << failed;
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

INSTANTIATE_TEST_SUITE_P(Faults, FrameFaultTest, ::testing::Combine(::testing::ValuesIn(Layouts), ::testing::ValuesIn(FrameFaults)),
                         [](const auto& info) {
                             return harness::LayoutName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------------------------
// Loss that does not end.

struct EndlessLoss {
    const char* name;
    Operation operation;
    SurfaceRole role;
    bool blends;  // whether the frames still blend before the failing call
};

const EndlessLoss EndlessLosses[] = {
    {"AtTheBackBufferLock", Operation::Lock, SurfaceRole::BackBuffer, false},
    {"AtThePictureLock", Operation::Lock, SurfaceRole::OffScreen, false},
    {"AtTheFlip", Operation::Flip, SurfaceRole::Primary, true},
};

class EndlessLossTest : public ::testing::TestWithParam<std::tuple<Layout, EndlessLoss>> {};

TEST_P(EndlessLossTest, EveryFrameGivesUpAfterThreeRestoresAndEscStillEndsTheProgram)
{
    const auto [layout, loss] = GetParam();
    harness::ProgramRun run(layout);
    constexpr int shownBeforeLoss = 3;
    constexpr int lostFrames = 12;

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
        if (starts.size() > shownBeforeLoss && Is(call, loss.operation, loss.role))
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
            calls += Is(operations[i], loss.operation, loss.role);
            restores += Is(operations[i], Operation::Restore, SurfaceRole::Primary);
        }
        EXPECT_EQ(calls, 4) << "frame " << frame;
        EXPECT_EQ(restores, 3) << "frame " << frame;
    }
    const int blended = shownBeforeLoss + (loss.blends ? lostFrames + 1 : 0);
    EXPECT_EQ(Fade.FadeWeight, harness::WeightOfBlendedFrame(blended));
    EXPECT_EQ(FrameRate.FramesCounted, blended);
    EXPECT_EQ(platform::LiveSurfaces(), 0u);
    EXPECT_EQ(platform::LiveDirectDrawObjects(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Losses, EndlessLossTest, ::testing::Combine(::testing::ValuesIn(Layouts), ::testing::ValuesIn(EndlessLosses)),
                         [](const auto& info) {
                             return harness::LayoutName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// A picture whose file is gone cannot be refilled, so its surface stays lost until the file is
// back; meanwhile frames are given up and the loop goes on.
TEST_P(LayoutTest, PictureFileGoneDuringLossRecoversOnceTheFileIsBack)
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
        run.Check(picture, run.Expected(run.Picture1(), harness::WeightOfBlendedFrame(shown)), "shown" + std::to_string(shown));
        if (++shown == framesToShow)
            screen.PressKey(VK_ESCAPE);
    });

    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, framesToShow);
    EXPECT_EQ(frame, fileBackFrame + framesToShow - lossFrame - 1);
    const auto& lines = run.screen.DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "handle is null\n"), lines.end());
}

} // namespace
