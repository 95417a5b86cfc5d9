/*
 * Checks that a BMP picture, taken from a resource or a file, lands on a DirectDraw surface, comes
 * back after the surface is lost, and can be stretched onto a surface directly. Tests run against
 * the in-memory screen: the fixture takes the display, a test writes pictures into the scratch
 * folder and calls the code under test, then reads pixels back through a lock or looks at the
 * recorded operations and debugger texts. Faults added to the screen make a chosen operation fail.
 * Both records grow as a test runs, so clear or drain them just before the step to be judged.
 */
#include "images/bitmap_surface.h"

#include "platform/ddraw/display_events.h"
#include "platform/user/load_image.h"
#include "platform/kernel/modules.h"
#include "platform/screen/pixel_layout.h"
#include "tests/support/live_objects.h"
#include "tests/support/picture_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace picture_fixture;
using platform::Operation;
using platform::OperationCall;

using Lines = std::vector<std::string>;

// A DirectDraw object in exclusive mode at 640x480x16, as display set-up leaves it, and a check
// after every test that nothing the path made outlived it.
class BitmapSurfaceTest : public ScreenTest {
protected:
    // The base goes first: it installs the screen and shows the window that TakeDisplay needs.
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_EQ(test_support::TakeDisplay(window, directDraw), DD_OK);
        // Forgets the calls that taking the display made, so Called() answers for the test body
        // alone.
        screen.ClearOperations();
    }
    // Takes things down from the inside out: surfaces, the DirectDraw object, the check for
    // leftovers, and last the base, which uninstalls the screen. Checking before the releases
    // would report the fixture's own objects as leaks.
    void TearDown() override
    {
        for (IDirectDrawSurface* surface : surfaces_)
            surface->Release();
        // Still NULL when SetUp failed to take the display; GoogleTest runs TearDown even then.
        if (directDraw != NULL)
            directDraw->Release();
        EXPECT_TRUE(test_support::NothingAlive()) << "a path leaked what it made";
        // Resources are registered through a free function, not on the fixture's screen member, so
        // they are dropped here rather than left for the next test to find.
        platform::RemoveBitmapResources();
        ScreenTest::TearDown();
    }

    // Released at the end of the test; NULL passes through.
    IDirectDrawSurface* Keep(IDirectDrawSurface* surface)
    {
        // TearDown calls Release on each entry without a check, so NULL must stay out of the list.
        if (surface != NULL)
            surfaces_.push_back(surface);
        // Handing the pointer back lets a test wrap the creating call in Keep. The reference now
        // belongs to the fixture, so the test must not release it as well.
        return surface;
    }

    // Makes a surface with no picture on it, for tests that call the copy directly. It names no
    // pixel format, so DirectDraw gives it the display mode's, the 16-bit layout that ReadSurface
    // expects.
    IDirectDrawSurface* MakeSurface(int width, int height)
    {
        DDSURFACEDESC description = {};
        description.dwSize = sizeof(DDSURFACEDESC);
        description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        description.dwWidth = static_cast<DWORD>(width);
        description.dwHeight = static_cast<DWORD>(height);
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* surface = NULL;
        // A fatal assertion needs a function returning void, so a failure is only recorded here
        // and the caller gets NULL.
        EXPECT_EQ(directDraw->CreateSurface(&description, &surface, NULL), DD_OK);
        return Keep(surface);
    }

    // Debugger texts written since the test began or since the last call.
    Lines NewDebugLines()
    {
        // Copies the tail of the screen's list from linesSeen_ on, then moves the mark to the end.
        // With three lines in the list and two seen, it returns the third, and a second call
        // returns nothing. The list must not shrink between calls, or the start would lie past its
        // end.
        const Lines& all = screen.DebugLines();
        Lines fresh(all.begin() + static_cast<std::ptrdiff_t>(linesSeen_), all.end());
        linesSeen_ = all.size();
        return fresh;
    }

    // Looks at the operations recorded since the last ClearOperations, so false means "not in that
    // span", not "not in this test".
    bool Called(Operation operation) const
    {
        const auto& calls = screen.Operations();
        return std::any_of(calls.begin(), calls.end(),
                           [operation](const OperationCall& call) { return call.operation == operation; });
    }

    // Filled in by SetUp and released by TearDown.
    IDirectDraw* directDraw = NULL;

private:
    // Holds one reference for each entry, given up in TearDown.
    std::vector<IDirectDrawSurface*> surfaces_;
    // How many debugger lines NewDebugLines has already handed out.
    std::size_t linesSeen_ = 0;
};

// A picture loaded from a file at its own size, deleted at the end of the scope.
class LoadedPicture {
public:
    // A size of 0 by 0 without LR_DEFAULTSIZE keeps the file's own dimensions. The name is
    // relative, so it is looked up in the scratch folder.
    explicit LoadedPicture(const char* name)
        : bitmap_(static_cast<HBITMAP>(
              LoadImageA(NULL, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE)))
    {}
    ~LoadedPicture()
    {
        // The load may have failed; tests assert on Get() before they use the handle.
        if (bitmap_ != NULL)
            DeleteObject(bitmap_);
    }
    // A copy would delete the same bitmap a second time.
    LoadedPicture(const LoadedPicture&) = delete;
    LoadedPicture& operator=(const LoadedPicture&) = delete;
    // Lends the handle; it is valid only while this object lives.
    HBITMAP Get() const { return bitmap_; }

private:
    HBITMAP bitmap_;
};

using CreateBitmapSurfaceTest = BitmapSurfaceTest;
using ReloadBitmapSurfaceTest = BitmapSurfaceTest;
using CopyBitmapToSurfaceTest = BitmapSurfaceTest;

// The resource is blue and the file red, so the colour on the surface tells which of the two was
// used.
TEST_F(BitmapSurfaceTest, LooksForTheResourceBeforeTheFile)
{
    struct Case {
        const char* what;
        bool resource;
        bool file;
        Rgb expected;
    };
    const Case cases[] = {
        {"a resource and a file of the name", true, true, Blue},
        {"only a resource", true, false, Blue},
        {"only a file", false, true, Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts with neither source. Otherwise the file from the first case would
        // still be there in the second, and the resource from the second would hide the file in
        // the third.
        platform::RemoveBitmapResources();
        std::remove("picture.bmp");
        if (c.resource)
            platform::AddBitmapResource(GetModuleHandleA(NULL), "picture.bmp", SolidBmp(16, 16, Blue));
        if (c.file)
            WriteFile("picture.bmp", SolidBmp(16, 16, Red));

        IDirectDrawSurface* surface = Keep(CreateBitmapSurface(directDraw, "picture.bmp", 640, 480));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(ReadSurface(surface).At(320, 240), Packed565(c.expected));

        // The reload after a loss looks in the same places in the same order.
        platform::LoseDisplaySurfaces();
        // Losing the surface first means the pixel read below must come from this reload, not from
        // the creation above.
        ASSERT_EQ(ReloadBitmapSurface(surface, "picture.bmp"), DD_OK);
        EXPECT_EQ(ReadSurface(surface).At(320, 240), Packed565(c.expected));
    }
    // Covers all three rounds: falling back from a missing resource to the file writes no debugger
    // text.
    EXPECT_EQ(NewDebugLines(), Lines{});
}

// The scratch folder holds no such file and no resource is registered. No CreateSurface call is
// recorded, which shows that the picture is loaded before a surface is made.
TEST_F(CreateBitmapSurfaceTest, GivesNoneSilentlyWhenThePictureIsNowhere)
{
    EXPECT_EQ(CreateBitmapSurface(directDraw, "bmp1.bmp", 640, 480), nullptr);
    EXPECT_FALSE(Called(Operation::CreateSurface));
    EXPECT_EQ(NewDebugLines(), Lines{});
}

TEST_F(CreateBitmapSurfaceTest, MakesTheSurfaceAtTheSizeTheLoaderGaveThePicture)
{
    WriteFile("picture.bmp", SolidBmp(800, 600, Green));
    struct Case {
        int width, height;
        DWORD surfaceWidth, surfaceHeight;
    };
    // A side of 0 means the picture's own, and each side is settled separately: 320 by 0 from an
    // 800 by 600 picture gives 320 by 600.
    const Case cases[] = {{640, 480, 640, 480}, {0, 0, 800, 600}, {320, 0, 320, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked for " << c.width << "x" << c.height);
        IDirectDrawSurface* surface = Keep(CreateBitmapSurface(directDraw, "picture.bmp", c.width, c.height));
        ASSERT_NE(surface, nullptr);
        DDSURFACEDESC description = {};
        description.dwSize = sizeof(DDSURFACEDESC);
        ASSERT_EQ(surface->GetSurfaceDesc(&description), DD_OK);
        EXPECT_EQ(description.dwWidth, c.surfaceWidth);
        EXPECT_EQ(description.dwHeight, c.surfaceHeight);
        const SurfacePixels frame = ReadSurface(surface);
        // Opposite corners are checked, so a picture covering only part of the surface does not
        // pass.
        EXPECT_EQ(frame.At(0, 0), Packed565(Green));
        EXPECT_EQ(frame.At(frame.width - 1, frame.height - 1), Packed565(Green));
    }
}

TEST_F(CreateBitmapSurfaceTest, TakesTheDisplayModesLayout)
{
    // White sets every bit of each field, so the expected pixel is the three masks combined:
    // 0x7C00 | 0x3E0 | 0x1F = 0x7FFF with a five-bit green, and 0xFFFF with a six-bit one.
    WriteFile("picture.bmp", SolidBmp(8, 8, {255, 255, 255}));
    struct Case {
        std::uint32_t greenMask;
        std::uint16_t white;
    };
    for (const Case& c : {Case{0x3E0, 0x7FFF}, Case{0x7E0, 0xFFFF}}) {
        SCOPED_TRACE(testing::Message() << "green mask " << std::hex << c.greenMask);
        screen.SetGreenMask(c.greenMask);
        // Set again after the mask changes, because the surface takes its layout from the display
        // mode.
        ASSERT_EQ(directDraw->SetDisplayMode(640, 480, 16), DD_OK);
        IDirectDrawSurface* surface = Keep(CreateBitmapSurface(directDraw, "picture.bmp", 640, 480));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(ReadSurface(surface).At(100, 100), c.white);
    }
}

// No GetDC means the copy was not attempted. That the loaded picture was deleted is checked by the
// fixture's search for leftovers in TearDown.
TEST_F(CreateBitmapSurfaceTest, GivesNoneAndKeepsNoPictureWhenTheSurfaceCannotBeMade)
{
    WriteFile("bmp1.bmp", SolidBmp(64, 48, Red));
    screen.AddFault({Operation::CreateSurface, DDERR_OUTOFMEMORY});
    EXPECT_EQ(CreateBitmapSurface(directDraw, "bmp1.bmp", 640, 480), nullptr);
    EXPECT_FALSE(Called(Operation::GetDC));
    EXPECT_EQ(NewDebugLines(), Lines{});
}

// Smooth in both directions, so the loader's scaling and the copy's stretching agree closely.
Rgb Gradient(int x, int y)
{
    // Made for 800 by 600 only: column 799 and row 599 reach exactly 255, and column 400 gives
    // 127. A larger picture would overflow the eight bits.
    return {static_cast<std::uint8_t>(x * 255 / 799), static_cast<std::uint8_t>(y * 255 / 599), 128};
}

// The 5-6-5 fields, as the surface holds them.
constexpr platform::Field RedField = platform::Field::Of(platform::Rgb565.redMask);
// Green has six bits and runs from 0 to 63; red and blue have five and run from 0 to 31.
constexpr platform::Field GreenField = platform::Field::Of(platform::Rgb565.greenMask);
constexpr platform::Field BlueField = platform::Field::Of(platform::Rgb565.blueMask);

// Each 5-6-5 field of the two pixels differs by at most one step.
bool FieldsClose(std::uint16_t a, std::uint16_t b)
{
    // Adds on both sides instead of subtracting, since an unsigned difference would wrap below
    // zero. For 0 and 1 both comparisons hold; for 0 and 2 the second, 2 <= 1, fails.
    auto near = [](unsigned p, unsigned q) { return p <= q + 1 && q <= p + 1; };
    return near(RedField.From(a), RedField.From(b)) && near(GreenField.From(a), GreenField.From(b)) &&
           near(BlueField.From(a), BlueField.From(b));
}

TEST_F(BitmapSurfaceTest, PictureOfAnotherSizeFillsTheSurfaceAtSetUpAndAfterLoss)
{
    WriteFile("bmp1.bmp", BmpBytes(800, 600, Gradient));
    IDirectDrawSurface* surface = Keep(CreateBitmapSurface(directDraw, "bmp1.bmp", 640, 480));
    ASSERT_NE(surface, nullptr);
    const SurfacePixels atSetUp = ReadSurface(surface);
    ASSERT_EQ(atSetUp.width, 640);
    ASSERT_EQ(atSetUp.height, 480);
    // The whole picture, edge to edge: red rises left to right, green top to bottom.
    EXPECT_LE(RedField.From(atSetUp.At(0, 240)), 1u);
    // The top of the field is 31 for red and 63 for green; one step is allowed for scaling.
    EXPECT_GE(RedField.From(atSetUp.At(639, 240)), 30u);
    EXPECT_LE(GreenField.From(atSetUp.At(320, 0)), 1u);
    EXPECT_GE(GreenField.From(atSetUp.At(320, 479)), 62u);

    platform::LoseDisplaySurfaces();
    ASSERT_EQ(ReloadBitmapSurface(surface, "bmp1.bmp"), DD_OK);
    const SurfacePixels afterLoss = ReadSurface(surface);
    ASSERT_EQ(afterLoss.width, 640);
    ASSERT_EQ(afterLoss.height, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Fatal, so the first bad pixel ends the test instead of up to 307,200 messages.
            ASSERT_TRUE(FieldsClose(afterLoss.At(x, y), atSetUp.At(x, y)))
                << "at (" << x << ", " << y << "): " << std::hex << afterLoss.At(x, y) << " after loss, "
                << atSetUp.At(x, y) << " at set-up";
        }
    }
}

TEST_F(ReloadBitmapSurfaceTest, LeavesTheSurfaceLostWhileTheFileIsGone)
{
    WriteFile("bmp2.bmp", SolidBmp(64, 48, Red));
    IDirectDrawSurface* surface = Keep(CreateBitmapSurface(directDraw, "bmp2.bmp", 640, 480));
    ASSERT_NE(surface, nullptr);
    // Known to the stand-in, the file would be served from its last good reading.
    platform::ForgetPictureFiles();
    std::remove("bmp2.bmp");
    platform::LoseDisplaySurfaces();
    // Drops the calls made by the creation, so the check on Restore below concerns the reload
    // alone.
    screen.ClearOperations();

    EXPECT_EQ(ReloadBitmapSurface(surface, "bmp2.bmp"), E_FAIL);
    EXPECT_EQ(NewDebugLines(), Lines{"handle is null\n"});
    // The picture is loaded before the surface is restored. A missing file therefore leaves the
    // surface lost, as the failing Lock confirms, rather than restored with no picture on it.
    EXPECT_FALSE(Called(Operation::Restore));
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    EXPECT_EQ(surface->Lock(NULL, &description, DDLOCK_WAIT, NULL), DDERR_SURFACELOST);

    // Put back, the picture comes back with the next reload.
    WriteFile("bmp2.bmp", SolidBmp(64, 48, Blue));
    EXPECT_EQ(ReloadBitmapSurface(surface, "bmp2.bmp"), DD_OK);
    EXPECT_EQ(ReadSurface(surface).At(320, 240), Packed565(Blue));
    EXPECT_EQ(NewDebugLines(), Lines{});
}

// The debugger text is the copy's failure and not "handle is null", so the picture did load and
// only the missing surface stopped the reload. TearDown notices if the picture was not deleted.
TEST_F(ReloadBitmapSurfaceTest, WithoutASurfaceStillLoadsAndDeletesThePicture)
{
    WriteFile("bmp1.bmp", SolidBmp(64, 48, Red));
    EXPECT_EQ(ReloadBitmapSurface(NULL, "bmp1.bmp"), E_FAIL);
    EXPECT_EQ(NewDebugLines(), Lines{"ddcopybitmap failed\n"});
}

TEST_F(ReloadBitmapSurfaceTest, PassesOnGetDCFailureOfASurfaceStillLostAfterItsRestore)
{
    WriteFile("bmp1.bmp", SolidBmp(64, 48, Red));
    IDirectDrawSurface* surface = Keep(CreateBitmapSurface(directDraw, "bmp1.bmp", 640, 480));
    ASSERT_NE(surface, nullptr);
    platform::LoseDisplaySurfaces();
    screen.AddFault({Operation::Restore, DDERR_WRONGMODE, platform::SurfaceRole::None, 0, 0, -1});
    screen.ClearOperations();

    // The result is not the DDERR_WRONGMODE given to Restore: the reload carries on to GetDC, and
    // that error is the one returned.
    EXPECT_EQ(ReloadBitmapSurface(surface, "bmp1.bmp"), DDERR_SURFACELOST);
    EXPECT_EQ(NewDebugLines(), Lines{"ddcopybitmap failed\n"});
    // No device context was obtained, so there is none to give back.
    EXPECT_FALSE(Called(Operation::ReleaseDC));
}

// A failure inside the copy, as each of the three operations reports it.
struct CopyFault {
    const char* what;
    Operation operation;
    // Can differ from result: a failed memory context is injected as E_OUTOFMEMORY but comes back
    // as E_FAIL, while the other two pass through unchanged.
    HRESULT injected;
    HRESULT result;         // what the copy and the reload return
    Lines copyLines;        // debugger texts of the copy alone
    Operation neverReached; // an operation the failure must keep from running
};

// The last column pins the order inside the copy: both the memory context and the surface's size
// must be in hand before GetDC is called.
const CopyFault CopyFaults[] = {
    {"GetDC fails", Operation::GetDC, DDERR_CANTCREATEDC, DDERR_CANTCREATEDC, {}, Operation::ReleaseDC},
    {"the surface's size is not told",
     Operation::GetSurfaceDesc,
     DDERR_INVALIDOBJECT,
     DDERR_INVALIDOBJECT,
     {},
     Operation::GetDC},
    {"no memory context",
     Operation::CreateCompatibleDC,
     E_OUTOFMEMORY,
     E_FAIL,
     {"createcompatible dc failed\n"},
     Operation::GetDC},
};

TEST_F(BitmapSurfaceTest, FailureInsideTheCopyDrawsNothingAndIsReportedByEachCaller)
{
    WriteFile("blue.bmp", SolidBmp(64, 48, Blue));
    WriteFile("red.bmp", SolidBmp(64, 48, Red));
    for (const CopyFault& c : CopyFaults) {
        SCOPED_TRACE(c.what);
        IDirectDrawSurface* surface = Keep(CreateBitmapSurface(directDraw, "blue.bmp", 640, 480));
        ASSERT_NE(surface, nullptr);
        // The blue set-up ran a complete copy, so its calls must go before neverReached is
        // checked, and the fault is added only after it.
        screen.ClearOperations();
        screen.AddFault({c.operation, c.injected, platform::SurfaceRole::None, 0, 0, -1});

        {
            LoadedPicture red("red.bmp");
            ASSERT_NE(red.Get(), nullptr);
            EXPECT_EQ(CopyBitmapToSurface(surface, red.Get(), 0, 0, 0, 0), c.result);
            EXPECT_EQ(NewDebugLines(), c.copyLines);
        }
        // The reload writes the copy's own texts first and then one of its own.
        Lines reloadLines = c.copyLines;
        reloadLines.push_back("ddcopybitmap failed\n");
        EXPECT_EQ(ReloadBitmapSurface(surface, "red.bmp"), c.result);
        EXPECT_EQ(NewDebugLines(), reloadLines);

        // Set-up hands the surface back even though its picture never reached it.
        EXPECT_NE(Keep(CreateBitmapSurface(directDraw, "red.bmp", 640, 480)), nullptr);
        EXPECT_EQ(NewDebugLines(), c.copyLines);
        EXPECT_FALSE(Called(c.neverReached));

        // Ends the fault, which held for all three calls above, so that the next round can draw
        // its blue picture.
        screen.ClearFaults();
        EXPECT_NE(ReadSurface(surface).At(320, 240), Packed565(Red)) << "the red picture was drawn";
    }
}

TEST_F(CopyBitmapToSurfaceTest, DoesNothingWithoutPictureOrSurface)
{
    WriteFile("red.bmp", SolidBmp(8, 8, Red));
    LoadedPicture red("red.bmp");
    ASSERT_NE(red.Get(), nullptr);
    IDirectDrawSurface* surface = MakeSurface(64, 48);
    screen.ClearOperations();

    EXPECT_EQ(CopyBitmapToSurface(NULL, NULL, 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(CopyBitmapToSurface(surface, NULL, 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(CopyBitmapToSurface(NULL, red.Get(), 0, 0, 0, 0), E_FAIL);
    // Both arguments are checked before anything touches the screen. The list was cleared after
    // MakeSurface, whose creation would otherwise be in it.
    EXPECT_EQ(screen.Operations().size(), 0u) << "not even a restore";
    EXPECT_EQ(NewDebugLines(), Lines{});
}

TEST_F(CopyBitmapToSurfaceTest, StretchesTheSourceRectangleOverTheWholeSurface)
{
    // Four quadrants of 100 x 50 pixels.
    const Rgb white{255, 255, 255};
    WriteFile("quadrants.bmp", BmpBytes(200, 100, [&](int x, int y) {
                  return y < 50 ? (x < 100 ? Red : Blue) : (x < 100 ? Green : white);
              }));
    LoadedPicture quadrants("quadrants.bmp");
    ASSERT_NE(quadrants.Get(), nullptr);
    // Neither the size nor the proportions of the source, so a copy that does not stretch shows up
    // in the pixels.
    IDirectDrawSurface* surface = MakeSurface(320, 240);

    struct Case {
        int x, y, width, height;
        Rgb topLeft, topRight, bottomLeft, bottomRight;
    };
    // A width or height of 0 takes the picture's full extent on that axis.
    const Case cases[] = {
        {0, 0, 0, 0, Red, Blue, Green, white},          // the whole picture
        {0, 0, 100, 0, Red, Red, Green, Green},         // the leftmost 100 columns, full height
        {0, 0, 0, 50, Red, Blue, Red, Blue},            // the top 50 rows, full width
        {100, 50, 100, 50, white, white, white, white}, // one quadrant, from its corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "source " << c.x << ", " << c.y << ", " << c.width << ", " << c.height);
        ASSERT_EQ(CopyBitmapToSurface(surface, quadrants.Get(), c.x, c.y, c.width, c.height), DD_OK);
        const SurfacePixels frame = ReadSurface(surface);
        // These points are the centres of the surface's quarters. With a source width of 100,
        // surface column 240 of 320 shows source column 75, still red; with the whole picture it
        // shows column 150, which is blue.
        EXPECT_EQ(frame.At(80, 60), Packed565(c.topLeft));
        EXPECT_EQ(frame.At(240, 60), Packed565(c.topRight));
        EXPECT_EQ(frame.At(80, 180), Packed565(c.bottomLeft));
        EXPECT_EQ(frame.At(240, 180), Packed565(c.bottomRight));
        // The destination is always the whole surface, corners included.
        EXPECT_EQ(frame.At(0, 0), Packed565(c.topLeft));
        EXPECT_EQ(frame.At(319, 239), Packed565(c.bottomRight));
    }
    EXPECT_EQ(NewDebugLines(), Lines{});
}

} // namespace
