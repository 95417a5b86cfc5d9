/*
 * Tests the in-memory screen directly, with no window procedure between. A test scripts a
 * MemoryScreen with faults, hooks, events, answers or a refresh interval, calls it as the platform
 * code would, and reads back its results and records. Time is a clock that the test sets and a
 * wait moves forward, so refresh tests need no real delay. PaddedPicture supplies the pixels; the
 * screen views that memory after Present, so it must stay alive until RestoreDisplayMode.
 */
#include "platform/memory/memory_screen.h"
#include "tests/support/padded_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::FaultRule;
using platform::MemoryScreen;
using platform::Operation;
using platform::OperationCall;
using platform::ScreenFormat;
using platform::ScreenPicture;
using platform::SurfaceRole;

// A failure code other than E_FAIL and E_OUTOFMEMORY, so a result shows which rule answered. The
// cast turns the top bit into the sign, which marks a failure.
const HRESULT Lost = static_cast<HRESULT>(0x887601C2);

// A small picture in memory padded as display memory is, with every pixel numbered.
struct PaddedPicture : test_support::PaddedPixels {
    static constexpr int Width = 3;
    static constexpr int Height = 2;

    PaddedPicture() : PaddedPixels(Width, Height, ScreenFormat{}, 2, 0xDEAD)
    {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // The rows hold 0, 1, 2 and 10, 11, 12, so a value read back tells which column
                // and row it came from.
                Pixel(x, y) = static_cast<std::uint16_t>(y * 10 + x);
            }
        }
    }
    // Returns a reference so that a test can change the memory after it was handed to the screen.
    std::uint16_t& Pixel(int x, int y) { return At(x, y); }
    // A view of this object's pixels and no copy: it is good only as long as the object lives.
    ScreenPicture Picture() const { return View(); }
};

TEST(MemoryScreen, DisplayModeReportsTheLayoutOfItsGreenMask)
{
    struct Case {
        std::uint32_t green;
        ScreenFormat expected;
    };
    // The green mask alone settles the layout: 0x07E0 gives 5-6-5 bits for red, green and blue,
    // 0x03E0 gives 5-5-5 with the top bit unused, and 0x0FC0 gives 4-6-6.
    const Case cases[] = {
        {0x07E0, {0xF800, 0x07E0, 0x001F}},
        {0x03E0, {0x7C00, 0x03E0, 0x001F}},
        {0x0FC0, {0xF000, 0x0FC0, 0x003F}},
    };
    for (const Case& c : cases) {
        MemoryScreen screen;
        screen.SetGreenMask(c.green);
        ScreenFormat format{0, 0, 0};
        ASSERT_TRUE(screen.SetDisplayMode(640, 480, 16, format));
        EXPECT_EQ(format.redMask, c.expected.redMask) << std::hex << c.green;
        EXPECT_EQ(format.greenMask, c.expected.greenMask);
        EXPECT_EQ(format.blueMask, c.expected.blueMask);
        EXPECT_TRUE(screen.InDisplayMode());
    }
}

TEST(MemoryScreen, DisplayModeRefusesOtherDepthsAndEmptySizes)
{
    struct Case {
        int width;
        int height;
        int bitsPerPixel;
    };
    // The first three cases fail on the depth alone and the last two on the size alone, so neither
    // check can hide the lack of the other.
    const Case cases[] = {{640, 480, 8}, {640, 480, 24}, {640, 480, 32}, {0, 480, 16}, {640, -1, 16}};
    for (const Case& c : cases) {
        MemoryScreen screen;
        ScreenFormat format{1, 2, 3};
        EXPECT_FALSE(screen.SetDisplayMode(c.width, c.height, c.bitsPerPixel, format));
        EXPECT_EQ(format.greenMask, 2u) << "a refused mode left the format alone";
        EXPECT_FALSE(screen.InDisplayMode());
    }
}

TEST(MemoryScreen, RowsArePaddedAsTold)
{
    MemoryScreen screen;
    // The pitch is in bytes: 640 pixels of 2 bytes make 1280, and 64 bytes of padding make it
    // 1344.
    EXPECT_EQ(screen.RowPitch(640, SurfaceRole::Primary), 1280);
    screen.SetRowPadding(64);
    EXPECT_EQ(screen.RowPitch(640, SurfaceRole::OffScreen), 1344);
}

TEST(MemoryScreen, FaultRulesSkipThenFailTheirCount)
{
    MemoryScreen screen;
    // After the role come the surface id, how many matching calls to let pass and how many to fail
    // after those. SurfaceRole::None and id 0 match any surface: this rule lets one back buffer
    // lock pass and fails the next two.
    screen.AddFault({Operation::Lock, Lost, SurfaceRole::BackBuffer, 0, 1, 2});
    screen.AddFault({Operation::Flip, Lost, SurfaceRole::None, 0, 0, -1});
    screen.AddFault({Operation::Blt, E_FAIL, SurfaceRole::None, 3, 0, 1});
    const OperationCall backLock{Operation::Lock, SurfaceRole::BackBuffer, 2};
    const OperationCall imageLock{Operation::Lock, SurfaceRole::OffScreen, 3};

    EXPECT_EQ(screen.BeforeOperation(backLock), S_OK) << "skipped";
    // A call that does not match uses up nothing, so the rule still has both its failures left
    // afterwards.
    EXPECT_EQ(screen.BeforeOperation(imageLock), S_OK) << "another role";
    EXPECT_EQ(screen.BeforeOperation(backLock), Lost);
    EXPECT_EQ(screen.BeforeOperation(backLock), Lost);
    EXPECT_EQ(screen.BeforeOperation(backLock), S_OK) << "its count is used up";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(screen.BeforeOperation({Operation::Flip, SurfaceRole::Primary, 1}), Lost)
            << "-1 fails for ever";
    }
    EXPECT_EQ(screen.BeforeOperation({Operation::Blt, SurfaceRole::BackBuffer, 2}), S_OK) << "another id";
    EXPECT_EQ(screen.BeforeOperation({Operation::Blt, SurfaceRole::OffScreen, 3}), E_FAIL);
    // Five locks, five flips and two blits.
    EXPECT_EQ(screen.Operations().size(), 12u) << "every call is recorded, failed or not";
    EXPECT_EQ(screen.Operations()[1].surfaceId, 3);

    screen.ClearFaults();
    screen.ClearOperations();
    // Clearing removes even the rule that would fail for ever, and the record starts again from
    // this call.
    EXPECT_EQ(screen.BeforeOperation({Operation::Flip, SurfaceRole::Primary, 1}), S_OK);
    EXPECT_EQ(screen.Operations().size(), 1u);
}

TEST(MemoryScreen, FaultHookDecidesOnlyWhatTheRulesLetPass)
{
    MemoryScreen screen;
    std::vector<Operation> consulted;
    // With only an operation and a result given, the rule fails one call on any surface; the
    // second CreateSurface below gets past it.
    screen.AddFault({Operation::CreateSurface, E_OUTOFMEMORY});
    screen.SetFaultHook([&](const OperationCall& call) {
        consulted.push_back(call.operation);
        return call.operation == Operation::GetDC ? E_FAIL : S_OK;
    });
    EXPECT_EQ(screen.BeforeOperation({Operation::CreateSurface}), E_OUTOFMEMORY);
    EXPECT_EQ(screen.BeforeOperation({Operation::GetDC, SurfaceRole::OffScreen, 3}), E_FAIL);
    EXPECT_EQ(screen.BeforeOperation({Operation::CreateSurface}), S_OK);
    // The first CreateSurface is missing because its rule had already failed it, so the hook was
    // not asked.
    EXPECT_EQ(consulted, (std::vector<Operation>{Operation::GetDC, Operation::CreateSurface}));
}

TEST(MemoryScreen, PictureIsTakenAtTheFirstRefreshAfterItIsHandedOver)
{
    struct Case {
        const char* name;
        std::uint32_t milliseconds;
        std::uint32_t refreshes;
        std::uint32_t setAt;    // when the refresh is set
        std::uint32_t handedAt; // when the picture is handed over
        std::uint32_t takenAt;
    };
    // Refreshes fall at the set time plus whole multiples of milliseconds / refreshes, rounded
    // down. At 60 Hz they come at 16, 33 and 50, so a picture handed over at 17 is taken at 33. In
    // the last case the set time is 8 before the wrap, and 16 later the clock reads 8; comparing
    // raw clock values would go wrong there.
    const Case cases[] = {
        {"a whole interval after the first refresh", 16, 1, 0, 0, 16},
        {"between refreshes", 16, 1, 0, 20, 32},
        {"on a refresh: the next one", 16, 1, 0, 16, 32},
        {"refreshes count from when they were set", 16, 1, 5, 5, 21},
        {"60 Hz falls between whole milliseconds", 1000, 60, 0, 17, 33},
        {"across the clock's wrap", 16, 1, 0xFFFFFFF8u, 0xFFFFFFFCu, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryScreen screen;
        PaddedPicture picture;
        screen.SetClock(c.setAt);
        screen.SetRefreshInterval(c.milliseconds, c.refreshes);
        EXPECT_TRUE(screen.PictureTaken()) << "nothing handed over yet";
        screen.SetClock(c.handedAt);
        screen.Present(picture.Picture());
        EXPECT_FALSE(screen.PictureTaken());
        // One millisecond early must still be too early; this pins the exact moment, not just some
        // time before it.
        screen.SetClock(c.takenAt - 1);
        EXPECT_FALSE(screen.PictureTaken());
        screen.SetClock(c.takenAt);
        EXPECT_TRUE(screen.PictureTaken()) << "the clock reached the refresh";

        // The clock goes back and the picture is handed over again, this time to check the wait
        // instead of polling.
        screen.SetClock(c.handedAt);
        screen.Present(picture.Picture());
        screen.WaitUntilPictureTaken();
        EXPECT_EQ(screen.Milliseconds(), c.takenAt) << "a wait moves the clock to the refresh";
        EXPECT_TRUE(screen.PictureTaken());
        screen.WaitUntilPictureTaken();
        EXPECT_EQ(screen.Milliseconds(), c.takenAt) << "with nothing to wait for the clock stands";
    }
}

TEST(MemoryScreen, SixtyHertzKeepsItsPaceOverAnyNumberOfRefreshes)
{
    MemoryScreen screen;
    PaddedPicture picture;
    screen.SetRefreshInterval(1000, 60);
    for (std::uint32_t refresh = 1; refresh <= 6000; ++refresh) {
        screen.Present(picture.Picture());
        screen.WaitUntilPictureTaken();
        // Each picture is handed over exactly on a refresh, so each wait moves on by one. Rounding
        // every interval to 16 ms would end at 96000 instead of 100000; the time has to come from
        // the total count.
        ASSERT_EQ(screen.Milliseconds(), refresh * 1000 / 60) << "refresh " << refresh;
    }
    EXPECT_EQ(screen.Milliseconds(), 100000u) << "6000 refreshes in exactly 100 s";
}

TEST(MemoryScreen, WithoutARefreshEveryPictureIsTakenAtOnce)
{
    MemoryScreen screen;
    PaddedPicture picture;
    screen.SetClock(40);
    for (int i = 0; i < 3; ++i) {
        screen.Present(picture.Picture());
        EXPECT_TRUE(screen.PictureTaken());
        screen.WaitUntilPictureTaken();
    }
    screen.SetRefreshInterval(16);
    // Zero means no refresh at all, and must undo the interval set just before.
    screen.SetRefreshInterval(0);
    screen.Present(picture.Picture());
    EXPECT_TRUE(screen.PictureTaken()) << "the refresh can be turned off again";
    // The clock never moved from 40, so none of the waits had anything to wait for.
    EXPECT_EQ(screen.Milliseconds(), 40u);
    EXPECT_EQ(screen.PresentCount(), 4);
}

TEST(MemoryScreen, GivingTheModeBackEndsTheWaitForAPicture)
{
    MemoryScreen screen;
    ScreenFormat format;
    ASSERT_TRUE(screen.SetDisplayMode(640, 480, 16, format));
    PaddedPicture picture;
    screen.SetRefreshInterval(16);
    screen.Present(picture.Picture());
    ASSERT_FALSE(screen.PictureTaken());
    screen.RestoreDisplayMode();
    EXPECT_TRUE(screen.PictureTaken());
    screen.WaitUntilPictureTaken();
    // The picture was due at 16; a clock still at 0 shows that the wait was dropped and not
    // served.
    EXPECT_EQ(screen.Milliseconds(), 0u);
}

TEST(MemoryScreen, CaptureViewsTheShownMemoryUntilTheModeIsGivenBack)
{
    MemoryScreen screen;
    ScreenFormat format;
    ASSERT_TRUE(screen.SetDisplayMode(640, 480, 16, format));
    EXPECT_EQ(screen.Capture().width, 0) << "nothing shown yet";
    std::vector<ScreenPicture> hooked;
    // The copies kept here are views as well. Once the picture is freed their pixels are gone, so
    // only their number is checked at the end.
    screen.OnPresent([&](MemoryScreen&, const ScreenPicture& shown) { hooked.push_back(shown); });
    auto picture = std::make_unique<PaddedPicture>();
    screen.Present(picture->Picture());

    // Written after Present, so a screen that copied the pixels when it was handed the picture
    // would still show 11 here.
    picture->Pixel(1, 1) = 0x1234;
    EXPECT_EQ(screen.Capture().At(1, 1), 0x1234) << "the screen shows the program's memory";

    // This must come before the picture is freed: the screen stops relying on the program's memory
    // here, and the later Capture still has the last frame.
    screen.RestoreDisplayMode();
    picture.reset(); // the program frees its surfaces once the display is released
    const platform::ScreenFrame frame = screen.Capture();
    ASSERT_EQ(frame.width, PaddedPicture::Width);
    ASSERT_EQ(frame.height, PaddedPicture::Height);
    // Row by row without the padding; 0x1234 stands where the numbering had 11.
    EXPECT_EQ(frame.pixels, (std::vector<std::uint16_t>{0, 1, 2, 10, 0x1234, 12}))
        << "rows packed, padding left out";
    EXPECT_EQ(screen.PresentCount(), 1);
    EXPECT_EQ(hooked.size(), 1u);
    EXPECT_FALSE(screen.InDisplayMode());
}

TEST(MemoryScreen, EventsComeInOrderAndAWaitRunsTheIdleHook)
{
    MemoryScreen screen;
    screen.PressKey(VK_ESCAPE);
    screen.RequestClose();
    int idleCalls = 0;
    // The hook runs only when a wait finds the queue empty, and it must queue an event for that
    // wait to end.
    screen.OnIdle([&](MemoryScreen& idle) {
        ++idleCalls;
        idle.Activate();
    });

    screen.WaitEvent();
    EXPECT_EQ(idleCalls, 0) << "events were waiting";
    platform::ScreenEvent event{};
    ASSERT_TRUE(screen.PollEvent(event));
    EXPECT_EQ(event.type, platform::ScreenEventType::KeyDown);
    EXPECT_EQ(event.virtualKey, static_cast<unsigned>(VK_ESCAPE));
    ASSERT_TRUE(screen.PollEvent(event));
    EXPECT_EQ(event.type, platform::ScreenEventType::CloseRequest);
    EXPECT_FALSE(screen.PollEvent(event));

    screen.WaitEvent();
    EXPECT_EQ(idleCalls, 1);
    ASSERT_TRUE(screen.PollEvent(event));
    EXPECT_EQ(event.type, platform::ScreenEventType::Activate);
    // Both calls count, including the one that returned at once because events were waiting.
    EXPECT_EQ(screen.Waits(), 2);
}

TEST(MemoryScreenDeathTest, WaitWithNothingScriptedFailsFastInsteadOfHanging)
{
    // EXPECT_DEATH runs the block in a child process and looks for the text in its error output.
    // This case has no idle hook; the next has one that queues nothing.
    EXPECT_DEATH(
        {
            MemoryScreen screen;
            screen.WaitEvent();
        },
        "script has none left");
    EXPECT_DEATH(
        {
            MemoryScreen screen;
            screen.OnIdle([](MemoryScreen&) {});
            screen.WaitEvent();
        },
        "idle hook queued none");
}

TEST(MemoryScreen, WindowAndPointerFollowTheProgram)
{
    MemoryScreen screen(800, 600);
    EXPECT_EQ(screen.Width(), 800);
    EXPECT_EQ(screen.Height(), 600);
    screen.FailWindowCreation(true);
    EXPECT_FALSE(screen.OpenWindow(800, 600));
    EXPECT_FALSE(screen.WindowOpen());
    screen.FailWindowCreation(false);
    ASSERT_TRUE(screen.OpenWindow(800, 600));
    screen.ShowWindow(true);
    screen.SetCursorVisible(false);
    EXPECT_TRUE(screen.WindowVisible());
    EXPECT_FALSE(screen.CursorVisible());
    // Closing also ends the visible state, with no ShowWindow(false) before it.
    screen.CloseWindow();
    EXPECT_FALSE(screen.WindowOpen());
    EXPECT_FALSE(screen.WindowVisible());
}

TEST(MemoryScreen, MessageBoxesAreRecordedAndAnsweredAsScripted)
{
    MemoryScreen screen;
    platform::MessageBoxRequest request;
    // Both bytes lie above 0x7F and must come back from the record unchanged.
    request.textBytes = "\xB3\xF5";
    EXPECT_EQ(screen.ShowMessageBox(request), IDOK);
    // Boxes are answered with IDOK until a script says otherwise; the new answer holds for the box
    // shown after it.
    screen.AnswerMessageBoxesWith(IDCANCEL);
    EXPECT_EQ(screen.ShowMessageBox(request), IDCANCEL);
    ASSERT_EQ(screen.MessageBoxes().size(), 2u);
    EXPECT_EQ(screen.MessageBoxes()[0].textBytes, "\xB3\xF5");
}

} // namespace
