/*
 * Drives InitDisplay, ReleaseDisplay and RestoreSurfaces against a recording screen and checks the
 * global Display, the log of display operations and the pixels of the two picture surfaces. The
 * fixture supplies the window and both picture files; a test may then add a fault, remove a file
 * or lose the surfaces before it makes its call and reads the results. Display and the log outlive
 * a call, so the log is emptied before a step whose operations are compared. ReleaseDisplay comes
 * before another InitDisplay.
 */
#include "display/display_state.h"

#include "platform/ddraw/display_events.h"
#include "platform/user/load_image.h"
#include "display/main_window_handle.h"
#include "tests/support/live_objects.h"
#include "tests/support/picture_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace picture_fixture;
using platform::FaultRule;
using platform::Operation;
using platform::OperationCall;
using platform::SurfaceRole;

// Green sits in the high half and red and blue in the low half, which leaves gaps between the
// fields: 0x07E0 above 0xF81F here, 0x03E0 above 0x7C1F for the 555 layout.
constexpr DWORD Mask565 = 0x07E0F81F;
constexpr DWORD Mask555 = 0x03E07C1F;
constexpr DWORD UnsetMask = 0xDEADBEEF; // proves a failed set-up left the mask alone

// Both pictures on disk, the test's own window as the shell's MainWindow, and at the end the
// display given back with nothing it made left alive.
class DisplayStateTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        MainWindow = window;
        WriteFile("bmp1.bmp", SolidBmp(64, 48, Red));
        WriteFile("bmp2.bmp", SolidBmp(64, 48, Blue));
        Display.ChannelMask = UnsetMask;
        screen.ClearOperations();
    }
    void TearDown() override
    {
        // Releasing here covers tests that end with the display still set up; after a test that
        // has released it already, this call finds nothing to do. It has to precede the check for
        // live objects.
        ReleaseDisplay();
        EXPECT_TRUE(test_support::NothingAlive());
        MainWindow = NULL;
        ScreenTest::TearDown();
    }

    std::vector<OperationCall> CallsOf(Operation operation) const
    {
        std::vector<OperationCall> calls;
        for (const OperationCall& call : screen.Operations())
            if (call.operation == operation)
                calls.push_back(call);
        return calls;
    }
    std::vector<SurfaceRole> RolesOf(Operation operation) const
    {
        // One entry per call, repeats kept: releasing both pictures gives OffScreen twice. The
        // DirectDraw object is no surface and appears as None.
        std::vector<SurfaceRole> roles;
        for (const OperationCall& call : CallsOf(operation))
            roles.push_back(call.role);
        return roles;
    }
};

// ChannelMask is left out because ReleaseDisplay keeps it.
void ExpectEmpty()
{
    EXPECT_EQ(Display.DirectDrawObject, nullptr);
    EXPECT_EQ(Display.PrimarySurface, nullptr);
    EXPECT_EQ(Display.BackBuffer, nullptr);
    EXPECT_EQ(Display.Image1Surface, nullptr);
    EXPECT_EQ(Display.Image2Surface, nullptr);
}

using InitDisplayTest = DisplayStateTest;
using ReleaseDisplayTest = DisplayStateTest;
using RestoreSurfacesTest = DisplayStateTest;

TEST_F(InitDisplayTest, TakesTheScreenThenMakesBothPictures)
{
    ASSERT_EQ(InitDisplay(), 1);
    EXPECT_NE(Display.DirectDrawObject, nullptr);
    EXPECT_NE(Display.PrimarySurface, nullptr);
    EXPECT_NE(Display.BackBuffer, nullptr);
    EXPECT_EQ(Display.ChannelMask, Mask565);
    EXPECT_TRUE(screen.InDisplayMode());

    std::vector<Operation> setUp;
    for (const OperationCall& call : screen.Operations()) {
        switch (call.operation) {
        case Operation::DirectDrawCreate:
        case Operation::SetCooperativeLevel:
        case Operation::SetDisplayMode:
        case Operation::CreateSurface:
        case Operation::GetAttachedSurface:
        case Operation::GetPixelFormat: setUp.push_back(call.operation); break;
        default: break;
        }
    }
    // The first CreateSurface makes the flip chain, whose back buffer is fetched rather than
    // created; the last two make the pictures, once the pixel format is known.
    EXPECT_EQ(setUp, (std::vector<Operation>{Operation::DirectDrawCreate, Operation::SetCooperativeLevel,
                                             Operation::SetDisplayMode, Operation::CreateSurface,
                                             Operation::GetAttachedSurface, Operation::GetPixelFormat,
                                             Operation::CreateSurface, Operation::CreateSurface}));

    const SurfacePixels picture1 = ReadSurface(Display.Image1Surface);
    const SurfacePixels picture2 = ReadSurface(Display.Image2Surface);
    EXPECT_EQ(picture1.width, 640);
    EXPECT_EQ(picture1.height, 480);
    // The far corner shows that the 64x48 file was stretched tenfold to fill the surface: an
    // unscaled copy would end at pixel (63, 47).
    EXPECT_EQ(picture1.At(639, 479), Packed565(Red));
    EXPECT_EQ(picture2.width, 640);
    EXPECT_EQ(picture2.height, 480);
    EXPECT_EQ(picture2.At(639, 479), Packed565(Blue));
    EXPECT_TRUE(screen.DebugLines().empty());
}

TEST_F(InitDisplayTest, FailureAtEachStepLeavesExactlyWhatWasMadeForReleaseDisplay)
{
    struct Case {
        const char* step;
        FaultRule fault;
        bool modeSet;
        std::vector<SurfaceRole> made; // what ReleaseDisplay gives up, in its order; None: DirectDraw
        DWORD channelMask;
    };
    // The rows follow the order of set-up, so the list of releases never gets shorter from one row
    // to the next. The last number in a picture's fault is how many CreateSurface calls pass
    // first: 1 lets the flip chain through, 2 picture 1 as well. The mask is written only after
    // GetPixelFormat has succeeded, hence Mask565 in just the two picture rows.
    const Case cases[] = {
        {"DirectDrawCreate", {Operation::DirectDrawCreate, DDERR_GENERIC}, false, {}, UnsetMask},
        {"SetCooperativeLevel",
         {Operation::SetCooperativeLevel, DDERR_INVALIDPARAMS},
         false,
         {SurfaceRole::None},
         UnsetMask},
        {"SetDisplayMode",
         {Operation::SetDisplayMode, DDERR_INVALIDMODE},
         false,
         {SurfaceRole::None},
         UnsetMask},
        {"the flip chain's CreateSurface",
         {Operation::CreateSurface, DDERR_OUTOFMEMORY},
         true,
         {SurfaceRole::None},
         UnsetMask},
        {"GetAttachedSurface",
         {Operation::GetAttachedSurface, DDERR_NOTFOUND},
         true,
         {SurfaceRole::Primary, SurfaceRole::None},
         UnsetMask},
        {"GetPixelFormat",
         {Operation::GetPixelFormat, DDERR_GENERIC},
         true,
         {SurfaceRole::BackBuffer, SurfaceRole::Primary, SurfaceRole::None},
         UnsetMask},
        {"picture 1's CreateSurface",
         {Operation::CreateSurface, DDERR_OUTOFMEMORY, SurfaceRole::None, 0, 1},
         true,
         {SurfaceRole::BackBuffer, SurfaceRole::Primary, SurfaceRole::None},
         Mask565},
        {"picture 2's CreateSurface",
         {Operation::CreateSurface, DDERR_OUTOFMEMORY, SurfaceRole::None, 0, 2},
         true,
         {SurfaceRole::OffScreen, SurfaceRole::BackBuffer, SurfaceRole::Primary, SurfaceRole::None},
         Mask565},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // ReleaseDisplay keeps the mask, so without this the picture 2 row would find Mask565 left
        // by the picture 1 row and pass even if set-up had not written it.
        Display.ChannelMask = UnsetMask;
        screen.ClearFaults();
        screen.AddFault(c.fault);
        screen.ClearOperations();

        // A failed set-up leaves the clean-up to its caller, as WinMain does by calling
        // ReleaseDisplay, so the display mode can still be in force at this point.
        EXPECT_EQ(InitDisplay(), 0);
        EXPECT_EQ(CallsOf(Operation::Release).size(), 0u) << "set-up released something itself";
        EXPECT_EQ(screen.InDisplayMode(), c.modeSet);
        EXPECT_EQ(Display.ChannelMask, c.channelMask);
        EXPECT_EQ(Display.Image2Surface, nullptr);

        screen.ClearOperations();
        ReleaseDisplay();
        EXPECT_EQ(RolesOf(Operation::Release), c.made);
        ExpectEmpty();
        EXPECT_FALSE(screen.InDisplayMode());
        EXPECT_TRUE(test_support::NothingAlive());
    }
}

TEST_F(InitDisplayTest, ChoosesTheChannelMaskFromTheGreenMask)
{
    struct Case {
        std::uint32_t greenMask;
        int result;
        DWORD channelMask;
        std::uint16_t red; // picture 1's pixels, in the display's layout; 0: no picture
    };
    // Green 0x3E0 covers bits 5 to 9, which puts red at 0x7C00; 0x7E0 covers bits 5 to 10 and
    // moves red up to 0xF800. 0xFF00 matches neither, so set-up fails and the mask keeps its
    // earlier value.
    const Case cases[] = {
        {0x3E0, 1, Mask555, 0x7C00},
        {0x7E0, 1, Mask565, 0xF800},
        {0xFF00, 0, UnsetMask, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "green mask " << std::hex << c.greenMask);
        Display.ChannelMask = UnsetMask;
        screen.SetGreenMask(c.greenMask);

        EXPECT_EQ(InitDisplay(), c.result);
        EXPECT_EQ(Display.ChannelMask, c.channelMask);
        // An unusable layout is found only once the mode is set and the flip chain made.
        EXPECT_TRUE(screen.InDisplayMode());
        EXPECT_NE(Display.PrimarySurface, nullptr);
        EXPECT_NE(Display.BackBuffer, nullptr);
        if (c.red != 0)
            EXPECT_EQ(ReadSurface(Display.Image1Surface).At(320, 240), c.red);
        else
            EXPECT_EQ(Display.Image1Surface, nullptr);
        ReleaseDisplay();
    }
}

TEST_F(InitDisplayTest, MissingPictureEndsSetUpAndPicture2IsNotTriedAfterPicture1)
{
    struct Case {
        const char* missing;
        bool image1Made;
        std::size_t surfacesCreated; // the flip chain's and the pictures'
    };
    // The counts show that a picture's file is read before its surface is asked for: with bmp1.bmp
    // missing just the flip chain is created, with bmp2.bmp missing the flip chain and picture 1.
    const Case cases[] = {{"bmp1.bmp", false, 1}, {"bmp2.bmp", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        WriteFile("bmp1.bmp", SolidBmp(64, 48, Red));
        WriteFile("bmp2.bmp", SolidBmp(64, 48, Blue));
        std::remove(c.missing);
        screen.ClearOperations();

        EXPECT_EQ(InitDisplay(), 0);
        EXPECT_EQ(Display.Image1Surface != nullptr, c.image1Made);
        EXPECT_EQ(Display.Image2Surface, nullptr);
        EXPECT_EQ(CallsOf(Operation::CreateSurface).size(), c.surfacesCreated);
        ReleaseDisplay();
    }
    // During set-up a missing picture is reported by the return value alone, unlike a failed
    // reload in RestoreSurfaces, which writes a debug line.
    EXPECT_TRUE(screen.DebugLines().empty());
}

TEST_F(ReleaseDisplayTest, GivesUpEverythingPicturesFirstOnceAndKeepsTheChannelMask)
{
    ASSERT_EQ(InitDisplay(), 1);
    screen.ClearOperations();

    ReleaseDisplay();
    std::vector<std::pair<SurfaceRole, int>> released;
    for (const OperationCall& call : screen.Operations()) {
        EXPECT_EQ(call.operation, Operation::Release) << "release asks for nothing else";
        released.emplace_back(call.role, call.surfaceId);
    }
    // The numbers follow the order of creation: primary 1, back buffer 2, pictures 3 and 4. The
    // DirectDraw object, with number 0, goes last, after the surfaces made through it.
    EXPECT_EQ(released, (std::vector<std::pair<SurfaceRole, int>>{{SurfaceRole::OffScreen, 3},
                                                                  {SurfaceRole::OffScreen, 4},
                                                                  {SurfaceRole::BackBuffer, 2},
                                                                  {SurfaceRole::Primary, 1},
                                                                  {SurfaceRole::None, 0}}));
    ExpectEmpty();
    EXPECT_EQ(Display.ChannelMask, Mask565);
    EXPECT_FALSE(screen.InDisplayMode());
    EXPECT_TRUE(test_support::NothingAlive());

    // The second call must find nothing to release: after a failed start WinMain calls
    // ReleaseDisplay and then destroys the window, whose WM_DESTROY calls it again.
    screen.ClearOperations();
    ReleaseDisplay();
    EXPECT_TRUE(screen.Operations().empty());
    EXPECT_EQ(Display.ChannelMask, Mask565);
}

TEST_F(RestoreSurfacesTest, RestoresTheChainThenReloadsBothPicturesWhateverFails)
{
    struct Case {
        const char* what;
        std::optional<FaultRule> fault;
        HRESULT result;
    };
    // The expected result is what the back buffer's Restore answers. When the primary fails with
    // DDERR_WRONGMODE the caller sees DDERR_IMPLICITLYCREATED, so the primary's own error is not
    // passed on.
    const Case cases[] = {
        {"every restore succeeds", std::nullopt, DD_OK},
        // The back buffer comes back only with its primary, and says so.
        {"the primary surface cannot be restored",
         FaultRule{Operation::Restore, DDERR_WRONGMODE, SurfaceRole::Primary}, DDERR_IMPLICITLYCREATED},
        {"the back buffer cannot be restored",
         FaultRule{Operation::Restore, DDERR_WRONGMODE, SurfaceRole::BackBuffer}, DDERR_WRONGMODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(InitDisplay(), 1);
        platform::LoseDisplaySurfaces();
        screen.ClearFaults();
        if (c.fault)
            screen.AddFault(*c.fault);
        screen.ClearOperations();

        EXPECT_EQ(RestoreSurfaces(), c.result);
        EXPECT_EQ(RolesOf(Operation::Restore),
                  (std::vector<SurfaceRole>{SurfaceRole::Primary, SurfaceRole::BackBuffer,
                                            SurfaceRole::OffScreen, SurfaceRole::OffScreen}));
        // Restore gives a surface its memory back but not its pixels, so the right colour here
        // proves that the file was drawn again.
        EXPECT_EQ(ReadSurface(Display.Image1Surface).At(320, 240), Packed565(Red));
        EXPECT_EQ(ReadSurface(Display.Image2Surface).At(320, 240), Packed565(Blue));
        screen.ClearFaults();
        ReleaseDisplay();
    }
    EXPECT_TRUE(screen.DebugLines().empty());
}

TEST_F(RestoreSurfacesTest, GoesOnPastAPictureThatCannotBeReloaded)
{
    ASSERT_EQ(InitDisplay(), 1);
    // Known to the stand-in, the file would be served from its last good reading.
    platform::ForgetPictureFiles();
    std::remove("bmp1.bmp");
    platform::LoseDisplaySurfaces();

    // The failed picture does not change the result, which is still that of the flip chain; the
    // debug line is what reports it.
    EXPECT_EQ(RestoreSurfaces(), DD_OK);
    EXPECT_EQ(screen.DebugLines(), std::vector<std::string>{"handle is null\n"});
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    // Picture 1 keeps its surface, but still a lost one: the reload gave up on the missing file
    // before restoring it.
    EXPECT_EQ(Display.Image1Surface->Lock(NULL, &description, DDLOCK_WAIT, NULL), DDERR_SURFACELOST);
    EXPECT_EQ(ReadSurface(Display.Image2Surface).At(320, 240), Packed565(Blue));
}

} // namespace
