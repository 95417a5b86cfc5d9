// The whole program, end to end through WinMain on the in-memory screen, in both 16-bit layouts:
// the start, the set-up failures and their message box, activation, the keys and the pointer,
// the end and the release of the display.
#include "shell/main_window.h"
#include "tests/shell/program_harness.h"
#include "tests/support/live_objects.h"

#include <ddraw.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace platform {

// Lives in the namespace of OperationCall so that argument-dependent lookup finds it when
// std::vector compares its elements. That is what lets the tests compare whole lists of
// operations.
bool operator==(const OperationCall& a, const OperationCall& b)
{
    return a.operation == b.operation && a.role == b.role && a.surfaceId == b.surfaceId;
}

// GoogleTest finds this through the same lookup and uses it to print the lists when a comparison
// fails.
void PrintTo(const OperationCall& call, std::ostream* out)
{
    *out << "{operation " << static_cast<int>(call.operation) << ", role " << static_cast<int>(call.role)
         << ", surface " << call.surfaceId << "}";
}

} // namespace platform

namespace {

using harness::Layout;
using platform::MemoryScreen;
using platform::Operation;
using platform::OperationCall;
using platform::ScreenPicture;
using platform::SurfaceRole;

// Surfaces are numbered in creation order: the primary, its back buffer, then the pictures.
const OperationCall ReleasePicture1{Operation::Release, SurfaceRole::OffScreen, 3};
const OperationCall ReleasePicture2{Operation::Release, SurfaceRole::OffScreen, 4};
const OperationCall ReleaseBackBuffer{Operation::Release, SurfaceRole::BackBuffer, 2};
const OperationCall ReleasePrimary{Operation::Release, SurfaceRole::Primary, 1};
// The DirectDraw object is no surface, hence no role and the number 0.
const OperationCall ReleaseDirectDraw{Operation::Release, SurfaceRole::None, 0};

// "An error occurred while DirectDraw was being initialised", in code page 936.
const std::string SetUpFailedText("\xB3\xF5\xCA\xBC\xBB\xAF"
                                  "DirectDraw"
                                  "\xB9\xFD\xB3\xCC\xD6\xD0\xB3\xF6\xB4\xED\xA3\xA1");

// The operations from index first on. An index equal to the size gives an empty list, which is
// what the DirectDrawCreate case expects; a larger one is not allowed.
std::vector<OperationCall> From(const std::vector<OperationCall>& operations, std::size_t first)
{
    return {operations.begin() + static_cast<std::ptrdiff_t>(first), operations.end()};
}

// For use after WinMain has returned, while the screen still exists to be asked. The checks are
// not fatal, so one leftover does not hide another.
void ExpectNothingLeft(const MemoryScreen& screen)
{
    EXPECT_TRUE(test_support::NothingAlive());
    EXPECT_FALSE(screen.InDisplayMode());
    EXPECT_FALSE(screen.WindowOpen());
}

// ---------------------------------------------------------------------------------------------
// A normal run.

struct Ending {
    // CaseName appends this to the layout, as in "Rgb565Esc", so it must be unique in the table
    // and hold only letters, digits or underscores.
    const char* name;
    bool escape; // Esc, or a close request from the system
};

const Ending Endings[] = {{"Esc", true}, {"CloseRequest", false}};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class NormalRun : public ::testing::TestWithParam<std::tuple<Layout, Ending>> {};

// Ends the run at the twelfth frame, then compares everything the program did to the display after
// that point with the exact list of releases.
TEST_P(NormalRun, EndsWithExitCodeZeroAfterReleasingTheDisplayInOrderBeforeTheQuit)
{
    const auto layout = std::get<0>(GetParam());
    const auto& ending = std::get<1>(GetParam());
    harness::ProgramRun run(layout);
    constexpr int frames = 12;
    // Differs from the 640x480 of the frames, so a window sized after the mode change would show
    // up in the width and height checked below.
    run.screen.SetScreenSize(1280, 1024);
    std::size_t endRequested = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture&) {
        EXPECT_TRUE(screen.WindowVisible());
        // Testing for exactly this frame makes the request once; any later frame would still raise
        // PresentCount and fail the check after the run.
        if (screen.PresentCount() != frames)
            return;
        // Taken before the request is made, so whatever the program does in answer to it falls
        // into the compared part.
        endRequested = screen.Operations().size();
        if (ending.escape)
            screen.PressKey(VK_ESCAPE);
        else
            screen.RequestClose();
    });
    int quitsWaitingAtRelease = 0;
    // Serves only to observe: it returns S_OK for each call, so no operation is made to fail.
    run.screen.SetFaultHook([&](const OperationCall& call) -> HRESULT {
        if (call.operation == Operation::Release) {
            MSG waiting;
            // PM_NOREMOVE leaves a waiting quit message in the queue, so looking does not change
            // how the program ends. The filter ignores other messages, and each release that finds
            // a quit adds 1.
            quitsWaitingAtRelease += PeekMessageA(&waiting, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
            EXPECT_TRUE(run.screen.WindowOpen()) << "the display outlived the window";
        }
        return S_OK;
    });

    EXPECT_EQ(run.Run(), 0);
    // The window covers the desktop, whose size was read before the display mode changed.
    EXPECT_EQ(run.screen.windowWidth, 1280);
    EXPECT_EQ(run.screen.windowHeight, 1024);
    EXPECT_EQ(run.screen.PresentCount(), frames);
    EXPECT_TRUE(run.screen.MessageBoxes().empty());
    // Nothing but the releases follows the request to end: no frame, and the DirectDraw object
    // goes last, which gives the screen back.
    const std::vector<OperationCall> releases{ReleasePicture1, ReleasePicture2, ReleaseBackBuffer,
                                              ReleasePrimary, ReleaseDirectDraw};
    // Compares the whole list, so an extra, missing, repeated or misplaced release fails.
    EXPECT_EQ(From(run.screen.Operations(), endRequested), releases);
    EXPECT_EQ(quitsWaitingAtRelease, 0) << "the quit message was posted before the display was released";
    ExpectNothingLeft(run.screen);
}

// Two layouts and two endings make four tests.
INSTANTIATE_TEST_SUITE_P(Endings, NormalRun, harness::InBothLayouts(Endings), harness::CaseName());

// ---------------------------------------------------------------------------------------------
// Set-up failures.

struct SetUpCase {
    const char* name;
    std::optional<platform::FaultRule> fault; // the call that fails, if the case fails by one
    std::uint32_t greenMask;                  // 0: the layout's own
    const char* missingPicture;               // nullptr: both are there
    bool modeHeld;                            // whether the box is shown in the changed display mode
    // What must be released after the box, in this order. The object whose creation failed is not
    // in it.
    std::vector<OperationCall> released;
};

void PrintTo(const SetUpCase& failure, std::ostream* out)
{
    *out << failure.name;
}

// Makes a matching call fail with DDERR_GENERIC after letting `skip` of them through. Both picture
// surfaces are OffScreen, so skip 0 hits the first and skip 1 the second.
platform::FaultRule Failing(Operation operation, SurfaceRole role = SurfaceRole::None, int skip = 0)
{
    return {operation, DDERR_GENERIC, role, 0, skip, 1};
}

// Follows the set-up step by step, so the lists of releases grow down the table. modeHeld turns
// true from FlipChain on, the first case in which SetDisplayMode has succeeded. A new case belongs
// at the place where its step runs, with the releases of all that was made before it.
const SetUpCase SetUpCases[] = {
    {"DirectDrawCreate", Failing(Operation::DirectDrawCreate), 0, nullptr, false, {}},
    {"SetCooperativeLevel", Failing(Operation::SetCooperativeLevel), 0, nullptr, false, {ReleaseDirectDraw}},
    {"SetDisplayMode", Failing(Operation::SetDisplayMode), 0, nullptr, false, {ReleaseDirectDraw}},
    {"FlipChain",
     Failing(Operation::CreateSurface, SurfaceRole::Primary),
     0,
     nullptr,
     true,
     {ReleaseDirectDraw}},
    {"BackBuffer",
     Failing(Operation::GetAttachedSurface, SurfaceRole::Primary),
     0,
     nullptr,
     true,
     {ReleasePrimary, ReleaseDirectDraw}},
    {"PixelFormat",
     Failing(Operation::GetPixelFormat, SurfaceRole::Primary),
     0,
     nullptr,
     true,
     {ReleaseBackBuffer, ReleasePrimary, ReleaseDirectDraw}},
    {"UnsupportedLayout",
     std::nullopt,
     0xFF00,
     nullptr,
     true,
     {ReleaseBackBuffer, ReleasePrimary, ReleaseDirectDraw}},
    {"FirstPictureMissing",
     std::nullopt,
     0,
     "bmp1.bmp",
     true,
     {ReleaseBackBuffer, ReleasePrimary, ReleaseDirectDraw}},
    {"FirstPictureSurface",
     Failing(Operation::CreateSurface, SurfaceRole::OffScreen),
     0,
     nullptr,
     true,
     {ReleaseBackBuffer, ReleasePrimary, ReleaseDirectDraw}},
    {"SecondPictureMissing",
     std::nullopt,
     0,
     "bmp2.bmp",
     true,
     {ReleasePicture1, ReleaseBackBuffer, ReleasePrimary, ReleaseDirectDraw}},
    {"SecondPictureSurface",
     Failing(Operation::CreateSurface, SurfaceRole::OffScreen, 1),
     0,
     nullptr,
     true,
     {ReleasePicture1, ReleaseBackBuffer, ReleasePrimary, ReleaseDirectDraw}},
};

// Eleven cases in two layouts make 22 tests.
class SetUpFailure : public ::testing::TestWithParam<std::tuple<Layout, SetUpCase>> {};

TEST_P(SetUpFailure, ShowsOneMessageBoxReleasesExactlyWhatWasMadeAndExitsWithOne)
{
    const auto layout = std::get<0>(GetParam());
    const auto& failure = std::get<1>(GetParam());
    harness::ProgramRun run(layout);
    // The constructor has already written both pictures and set the layout's mask, so the case's
    // changes must come after it and before Run.
    if (failure.fault)
        run.screen.AddFault(*failure.fault);
    if (failure.greenMask != 0)
        run.screen.SetGreenMask(failure.greenMask);
    if (failure.missingPicture != nullptr)
        run.pictures.Remove(failure.missingPicture);
    std::size_t atMessageBox = 0;
    bool modeHeldAtMessageBox = false;
    // TestScreen calls this before the base class handles the box, so the count and the mode are
    // those at the moment the program asks for it. Releases made before the box would therefore be
    // missing from the list compared below.
    run.screen.onMessageBox = [&](harness::TestScreen& screen) {
        atMessageBox = screen.Operations().size();
        modeHeldAtMessageBox = screen.InDisplayMode();
    };

    EXPECT_EQ(run.Run(), 1);
    // Fatal, because front() on an empty list is undefined, and without a box atMessageBox would
    // still be 0.
    ASSERT_EQ(run.screen.MessageBoxes().size(), 1u);
    const platform::MessageBoxRequest& box = run.screen.MessageBoxes().front();
    // Checked first, since a box without an owner would otherwise match a null MainWindow.
    EXPECT_NE(MainWindow, nullptr);
    EXPECT_EQ(box.owner, MainWindow);
    // The three parts of the expected text have 6, 10 and 12 bytes.
    EXPECT_EQ(box.textBytes.size(), 28u);
    EXPECT_EQ(box.textBytes, SetUpFailedText);
    EXPECT_EQ(box.captionBytes, "");
    EXPECT_EQ(box.caption, "") << "an empty caption, not a missing one with the platform's default title";
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    // The box is shown while what the set-up reached is still in force; then exactly what was
    // made is released, once, in order.
    EXPECT_EQ(modeHeldAtMessageBox, failure.modeHeld);
    EXPECT_EQ(From(run.screen.Operations(), atMessageBox), failure.released);
    EXPECT_EQ(run.screen.PresentCount(), 0);
    // Catches a frame that was drawn into the back buffer but never shown, which PresentCount
    // alone would miss.
    EXPECT_EQ(harness::CountOperations(run.screen.Operations(), Operation::Blt, SurfaceRole::BackBuffer), 0)
        << "a frame was rendered";
    ExpectNothingLeft(run.screen);
}

INSTANTIATE_TEST_SUITE_P(Steps, SetUpFailure, harness::InBothLayouts(SetUpCases), harness::CaseName());

// The layout makes no difference here, because the run must end before any display operation. No
// box is expected either, unlike in the failures after the window exists.
TEST(ProgramStart, WithoutAWindowEndsAtOnceWithExitCodeOne)
{
    harness::ProgramRun run(Layout::Rgb565);
    run.screen.FailWindowCreation(true);
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_TRUE(run.screen.MessageBoxes().empty());
    EXPECT_TRUE(run.screen.Operations().empty()) << "the display was touched";
}

// ---------------------------------------------------------------------------------------------
// Activation, keys and the pointer.

class Program : public ::testing::TestWithParam<Layout> {};

// SW_SHOWNOACTIVATE starts the program inactive, so it blocks at once. The first idle call
// activates it, the fourth frame deactivates it, the second idle call activates it again, and Esc
// follows three frames later.
TEST_P(Program, RendersOnlyWhileActiveAndBlocksOtherwise)
{
    harness::ProgramRun run(GetParam());
    constexpr int firstRun = 4;
    constexpr int secondRun = 3;
    int idles = 0;
    run.screen.OnIdle([&](MemoryScreen& screen) {
        ++idles;
        if (idles == 1) {
            EXPECT_EQ(screen.PresentCount(), 0) << "a frame before activation";
            EXPECT_EQ(harness::CountOperations(screen.Operations(), Operation::Blt, SurfaceRole::BackBuffer),
                      0);
            screen.Activate();
        } else if (idles == 2) {
            // The count must still be 4 here: a frame shown between the deactivation and this wait
            // would raise it.
            EXPECT_EQ(screen.PresentCount(), firstRun) << "frames went on after deactivation";
            screen.Activate();
        } else {
            // A third wait can only come while the program is active; Esc keeps the failed test
            // from hanging.
            ADD_FAILURE() << "blocked while active";
            screen.PressKey(VK_ESCAPE);
        }
    });
    int shown = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        // Deactivation took the flip chain's memory: the first frame after it blends into the
        // restored, black back buffer.
        const int weight = harness::WeightOfBlendedFrame(shown);
        // The weight carries on over the pause: frame 4 uses weight 4, not 0. In Rgb565, blue over
        // black then gives 28 * 31 / 32 = 27, the pixel 0x001B. The frames after it expect picture
        // 1 underneath again.
        run.Check(picture, run.Expected(shown == firstRun ? 0 : run.Picture1(), weight),
                  "shown" + std::to_string(shown));
        // Counted up only after the check, so the checks use an index from 0 and the comparisons
        // below the number of frames shown.
        ++shown;
        if (shown == firstRun)
            screen.Deactivate();
        if (shown == firstRun + secondRun)
            screen.PressKey(VK_ESCAPE);
    });

    EXPECT_EQ(run.Run(SW_SHOWNOACTIVATE), 0);
    EXPECT_EQ(idles, 2);
    // One wait for each inactive stretch; more would mean that the program woke up and blocked
    // again without being activated.
    EXPECT_EQ(run.screen.Waits(), 2);
    EXPECT_EQ(shown, firstRun + secondRun);
    ExpectNothingLeft(run.screen);
}

// The input arrives after the second frame, and the remaining six must continue the sequence of
// weights as if nothing had happened.
TEST_P(Program, OtherKeysChangeNothingAndThePointerIsHidden)
{
    harness::ProgramRun run(GetParam());
    constexpr int frames = 8;
    int shown = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const ScreenPicture& picture) {
        run.CheckWhole(picture, harness::WeightOfBlendedFrame(shown), shown);
        ++shown;
        if (shown == 2) {
            screen.PressKey('A');
            screen.PressKey(VK_SPACE);
            screen.PressKey(VK_RETURN);
            // Gives the program an occasion to bring the pointer back, which the last check would
            // notice.
            screen.MovePointer();
        }
        if (shown == frames)
            screen.PressKey(VK_ESCAPE);
    });

    EXPECT_EQ(run.Run(), 0);
    // Fails if one of the other keys ended the run early.
    EXPECT_EQ(shown, frames);
    EXPECT_FALSE(run.screen.CursorVisible());
}

// The parameter is a bare Layout here, not a tuple, so CaseName's second overload names the tests.
INSTANTIATE_TEST_SUITE_P(Layouts, Program, ::testing::ValuesIn(harness::Layouts), harness::CaseName());

// Calls the window procedure directly, without a window or a run. AppActive keeps the flag as it
// was passed, 2 and not 1, so code that reads it must test for non-zero and not compare with TRUE.
TEST(WindowProc, AnyNonZeroActivationFlagMakesTheProgramActive)
{
    EXPECT_EQ(WindowProc(NULL, WM_ACTIVATEAPP, 2, 0), 1);
    EXPECT_EQ(AppActive, 2);
    EXPECT_EQ(WindowProc(NULL, WM_ACTIVATEAPP, 0, 0), 1);
    EXPECT_EQ(AppActive, 0);
}

} // namespace
