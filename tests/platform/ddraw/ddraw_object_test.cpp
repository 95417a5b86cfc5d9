// Conformance tests of the DirectDraw object on the in-memory screen: DirectDrawCreate,
// exclusive mode, display modes, the making of surfaces and the object's release; one
// behaviour each, exact result codes, a sentinel in every output a failing call must leave
// alone, and every test ends with nothing it made left alive.
#include "tests/platform/ddraw/ddraw_fixture.h"

namespace {

using namespace ddraw_test;

// AddRef and Release return the count they leave, so the steps run 1, 2, 1, 0. Drop also nulls
// ddraw, so TearDown's ReleaseEverything finds nothing to release a second time.
TEST_F(DirectDrawCreateTest, MakesObjectWithOneReference)
{
    ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
    ASSERT_NE(ddraw, nullptr);
    EXPECT_EQ(platform::LiveDirectDrawObjects(), 1u);
    EXPECT_EQ(ddraw->AddRef(), 2u);
    EXPECT_EQ(ddraw->Release(), 1u);
    EXPECT_EQ(Drop(ddraw), 0u);
    EXPECT_EQ(platform::LiveDirectDrawObjects(), 0u);
}

TEST_F(DirectDrawCreateTest, RejectsDriverOuterObjectAndMissingOutput)
{
    GUID driver{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // The outer pointer holds 0xdeadbeef, not an object, so the call has to refuse it for being
    // non-null without calling through it.
    IUnknown* outer = Sentinel<IUnknown>();
    IDirectDraw* made = Sentinel<IDirectDraw>();
    EXPECT_EQ(DirectDrawCreate(&driver, &made, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(made, nullptr);
    // The refusal above has just nulled made. Without a fresh sentinel the next null check would
    // pass even if the call wrote nothing.
    made = Sentinel<IDirectDraw>();
    EXPECT_EQ(DirectDrawCreate(nullptr, &made, outer), DDERR_INVALIDPARAMS);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(DirectDrawCreate(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(platform::LiveDirectDrawObjects(), 0u);
}

TEST_F(DirectDrawCreateTest, FailsAsTheScreenSaysAndHandsBackNothing)
{
    // The fault is queued before the call, and its code must come back unchanged as the result,
    // with the output nulled and no object counted as alive.
    screen.AddFault({platform::Operation::DirectDrawCreate, DDERR_OUTOFMEMORY});
    IDirectDraw* made = Sentinel<IDirectDraw>();
    EXPECT_EQ(DirectDrawCreate(nullptr, &made, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(platform::LiveDirectDrawObjects(), 0u);
}

TEST_F(DirectDrawCreateTest, AnswersQueryInterfaceForItsOwnInterfacesOnly)
{
    ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
    void* asked = nullptr;
    // A successful query adds a reference, taking the count from 1 to 2. The Release below gives
    // it back, and its answer of 1 proves the query counted.
    ASSERT_EQ(ddraw->QueryInterface(IID_IDirectDraw, &asked), S_OK);
    EXPECT_EQ(asked, ddraw);
    EXPECT_EQ(ddraw->Release(), 1u);
    ASSERT_EQ(ddraw->QueryInterface(IID_IUnknown, &asked), S_OK);
    EXPECT_EQ(ddraw->Release(), 1u);
    // The refused query must null the output and take no reference. Had it taken one, the final
    // Drop would answer 1 instead of 0.
    asked = Sentinel<void>();
    EXPECT_EQ(ddraw->QueryInterface(IID_IDirectDrawSurface, &asked), E_NOINTERFACE);
    EXPECT_EQ(asked, nullptr);
    EXPECT_EQ(Drop(ddraw), 0u);
}

TEST_F(SetCooperativeLevelTest, TakesExclusiveFullScreenOnlyOnTheProgramsWindow)
{
    const HWND bogus = reinterpret_cast<HWND>(std::uintptr_t{0x1234});
    struct Case {
        const char* name;
        HWND window;
        DWORD flags;
        HRESULT expected;
    };
    // The table holds three rules: exclusive and full-screen are accepted only together, normal
    // excludes both, and a null window goes with normal alone. A handle that names no window is
    // refused at either level.
    const Case cases[] = {
        {"the program's way", window, ExclusiveFlags, DD_OK},
        {"exclusive full-screen", window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, DD_OK},
        {"normal, no window", nullptr, DDSCL_NORMAL, DD_OK},
        {"normal on the window", window, DDSCL_NORMAL, DD_OK},
        {"exclusive without a window", nullptr, ExclusiveFlags, DDERR_INVALIDPARAMS},
        {"exclusive on no window", bogus, ExclusiveFlags, DDERR_INVALIDPARAMS},
        {"normal on no window", bogus, DDSCL_NORMAL, DDERR_INVALIDPARAMS},
        {"exclusive, not full-screen", window, DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
        {"full-screen, not exclusive", window, DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
        {"normal and exclusive", window, DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN,
         DDERR_INVALIDPARAMS},
        {"no level", window, 0, DDERR_INVALIDPARAMS},
        {"an unknown flag", window, ExclusiveFlags | 0x1000, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps the level one case was granted from affecting the next.
        // Drop must come before the next round, because DirectDrawCreate overwrites the only
        // pointer to the object.
        ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
        EXPECT_EQ(ddraw->SetCooperativeLevel(c.window, c.flags), c.expected);
        Drop(ddraw);
    }
}

TEST_F(SetCooperativeLevelTest, LetsOneObjectAtATimeHoldExclusiveMode)
{
    ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
    IDirectDraw* other = nullptr;
    // The fixture releases only its own members, so this second object has to be dropped by the
    // test itself or TearDown would find it alive.
    ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, ExclusiveFlags), DD_OK);
    EXPECT_EQ(other->SetCooperativeLevel(window, ExclusiveFlags), DDERR_EXCLUSIVEMODEALREADYSET);
    // Only the exclusive level is contested: the normal level is still granted while another
    // object holds the display.
    EXPECT_EQ(other->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    // Releasing the holder is enough to free exclusive mode; it does not have to return to the
    // normal level first.
    Drop(ddraw);
    EXPECT_EQ(other->SetCooperativeLevel(window, ExclusiveFlags), DD_OK);
    EXPECT_EQ(Drop(other), 0u);
}

TEST_F(SetCooperativeLevelTest, NormalLevelGivesTheModeAndTheFlipChainBack)
{
    SetUpDisplay();
    ASSERT_TRUE(screen.InDisplayMode());
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    EXPECT_FALSE(screen.InDisplayMode());
    // The surfaces stay alive as objects and only their contents are lost, so back can still be
    // called and TearDown still releases it.
    DDSURFACEDESC lock = UnwrittenDesc();
    EXPECT_EQ(back->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    // Without exclusive mode the flip chain cannot come back.
    EXPECT_EQ(primary->Restore(), DDERR_NOEXCLUSIVEMODE);
}

TEST_F(SetDisplayModeTest, NeedsExclusiveMode)
{
    ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
    // This must run before any level is set, since a missing level and a level that is not
    // exclusive have different codes. After DDSCL_NORMAL the same request answers
    // DDERR_NOEXCLUSIVEMODE.
    EXPECT_EQ(ddraw->SetDisplayMode(640, 480, 16), DDERR_NOCOOPERATIVELEVELSET);
    ASSERT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(ddraw->SetDisplayMode(640, 480, 16), DDERR_NOEXCLUSIVEMODE);
    EXPECT_FALSE(screen.InDisplayMode());
}

TEST_F(SetDisplayModeTest, RefusesModesOtherThanSixteenBits)
{
    ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, ExclusiveFlags), DD_OK);
    // Each row spoils one value of 640x480x16: the depth twice, then a zero width, a zero height
    // and a width far too large. The size faults share the depth's result code.
    const DWORD modes[][3] = {{640, 480, 32}, {640, 480, 8}, {0, 480, 16}, {640, 0, 16}, {100000, 480, 16}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(std::to_string(mode[0]) + "x" + std::to_string(mode[1]) + "x" + std::to_string(mode[2]));
        EXPECT_EQ(ddraw->SetDisplayMode(mode[0], mode[1], mode[2]), DDERR_INVALIDMODE);
    }
    EXPECT_FALSE(screen.InDisplayMode());
}

TEST_F(SetDisplayModeTest, SurfacesTakeTheLayoutTheScreenPicks)
{
    // The fields run green, red, blue, so {0x7E0, 0xF800, 0x1F} is the 5-6-5 layout and {0x3E0,
    // 0x7C00, 0x1F} the 5-5-5 one.
    struct Case {
        std::uint32_t greenMask;
        std::uint32_t redMask;
        std::uint32_t blueMask;
    };
    // 0xFF00 is a layout the program cannot use; it must still be reported as it is.
    for (const Case& c : {Case{0x7E0, 0xF800, 0x1F}, Case{0x3E0, 0x7C00, 0x1F}, Case{0xFF00, 0, 0}}) {
        SCOPED_TRACE(c.greenMask);
        // The mask is set before SetUpDisplay, so the mode and its surfaces are made under it.
        screen.SetGreenMask(c.greenMask);
        SetUpDisplay();
        for (IDirectDrawSurface* surface : {primary, back, MakeOffScreen(4, 4)}) {
            DDPIXELFORMAT format{};
            format.dwSize = sizeof(DDPIXELFORMAT);
            ASSERT_EQ(surface->GetPixelFormat(&format), DD_OK);
            EXPECT_EQ(format.dwFlags & DDPF_RGB, DWORD{DDPF_RGB});
            EXPECT_EQ(format.dwRGBBitCount, 16u);
            EXPECT_EQ(format.dwGBitMask, c.greenMask);
            // A zero red mask marks the case with no expected red or blue: for 0xFF00 only the
            // green mask is compared.
            if (c.redMask != 0) {
                EXPECT_EQ(format.dwRBitMask, c.redMask);
                EXPECT_EQ(format.dwBBitMask, c.blueMask);
            }
        }
        // The next round's SetUpDisplay overwrites ddraw, primary and back, so their references
        // must go first. The entries in offScreen stay as nulls, which Drop passes over later.
        ReleaseEverything();
    }
}

TEST_F(SetDisplayModeTest, ChangingTheModeLosesEverySurface)
{
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(8, 8);
    // This is the mode already in force. Setting it again still counts as a change and loses the
    // flip chain and the off-screen surface alike.
    ASSERT_EQ(ddraw->SetDisplayMode(640, 480, 16), DD_OK);
    for (IDirectDrawSurface* surface : {primary, back, picture}) {
        DDSURFACEDESC lock = UnwrittenDesc();
        EXPECT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    }
}

TEST_F(CreateSurfaceTest, MakesAFlipChainOfTheModesSize)
{
    SetUpDisplay();
    // One CreateSurface call made both surfaces: the primary and its one back buffer count
    // separately.
    EXPECT_EQ(platform::LiveSurfaces(), 2u);
    DDSURFACEDESC desc = UnwrittenDesc();
    ASSERT_EQ(primary->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    // A row is 640 pixels of 2 bytes, 1280 bytes, which is already 20 lines of 64 and needs no
    // padding.
    EXPECT_EQ(desc.lPitch, 1280);
    EXPECT_EQ(desc.dwBackBufferCount, 1u);
    // The mask limits the check to the caps asked for plus DDSCAPS_FRONTBUFFER, which the request
    // did not contain. Other bits may be set without failing the test.
    EXPECT_EQ(desc.ddsCaps.dwCaps & (FlipChainCaps | DDSCAPS_FRONTBUFFER),
              FlipChainCaps | DDSCAPS_FRONTBUFFER);
    desc = UnwrittenDesc();
    ASSERT_EQ(back->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_BACKBUFFER | DDSCAPS_PRIMARYSURFACE), DWORD{DDSCAPS_BACKBUFFER});
}

TEST_F(CreateSurfaceTest, FlipChainNeedsExclusiveMode)
{
    ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
    DDSURFACEDESC desc = FlipChainDesc();
    // The output is the fixture's own member, so the null check matters twice: a sentinel left
    // here would have TearDown call Release on 0xdeadbeef.
    primary = Sentinel<IDirectDrawSurface>();
    EXPECT_EQ(ddraw->CreateSurface(&desc, &primary, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    EXPECT_EQ(primary, nullptr);
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    primary = Sentinel<IDirectDrawSurface>();
    EXPECT_EQ(ddraw->CreateSurface(&desc, &primary, nullptr), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(primary, nullptr);
    EXPECT_EQ(platform::LiveSurfaces(), 0u);
}

TEST_F(CreateSurfaceTest, MakesOnePrimaryAtATime)
{
    SetUpDisplay();
    DDSURFACEDESC desc = FlipChainDesc();
    IDirectDrawSurface* second = Sentinel<IDirectDrawSurface>();
    EXPECT_EQ(ddraw->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    EXPECT_EQ(second, nullptr);
    // Both references to the old chain must go before a new primary can be made; the DirectDraw
    // object and its mode stay. The new chain is then released through primary alone, as back
    // remains null.
    Drop(back);
    Drop(primary);
    EXPECT_EQ(ddraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
}

TEST_F(CreateSurfaceTest, RefusesDescriptionsItCannotMake)
{
    TakeDisplay();
    struct Case {
        const char* name;
        DDSURFACEDESC desc;
        HRESULT expected;
    };
    std::vector<Case> cases;
    // The description is taken by value, so each change edits a private copy of a valid one and
    // the case fails for the change made to it.
    const auto add = [&](const char* name, DDSURFACEDESC desc, HRESULT expected,
                         const std::function<void(DDSURFACEDESC&)>& change) {
        change(desc);
        cases.push_back({name, desc, expected});
    };
    add("a short record", OffScreenDesc(8, 8), DDERR_INVALIDPARAMS, [](auto& d) { d.dwSize -= 1; });
    add("no record size", FlipChainDesc(), DDERR_INVALIDPARAMS, [](auto& d) { d.dwSize = 0; });
    // dwWidth still holds 8 here; only its flag is cleared. A field counts only when dwFlags says
    // it is filled in.
    add("no width", OffScreenDesc(8, 8), DDERR_INVALIDPARAMS, [](auto& d) { d.dwFlags &= ~DDSD_WIDTH; });
    add("zero width", OffScreenDesc(0, 8), DDERR_INVALIDPARAMS, [](auto&) {});
    add("zero height", OffScreenDesc(8, 0), DDERR_INVALIDPARAMS, [](auto&) {});
    add("a huge width", OffScreenDesc(0x10000, 8), DDERR_INVALIDPARAMS, [](auto&) {});
    // As a signed int this width is -1, and at 2 bytes a pixel it wraps to 0xFFFFFFFE in 32 bits.
    // The limit must therefore be checked before such arithmetic.
    add("the largest width", OffScreenDesc(0xFFFFFFFF, 8), DDERR_INVALIDPARAMS, [](auto&) {});
    add("memory of its own", OffScreenDesc(8, 8), DDERR_INVALIDPARAMS,
        [](auto& d) { d.dwFlags |= DDSD_LPSURFACE; });
    add("off-screen back buffers", OffScreenDesc(8, 8), DDERR_INVALIDPARAMS, [](auto& d) {
        d.dwFlags |= DDSD_BACKBUFFERCOUNT;
        d.dwBackBufferCount = 1;
    });
    add("off-screen in video memory", OffScreenDesc(8, 8), DDERR_INVALIDCAPS,
        [](auto& d) { d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY; });
    add("a lone back buffer", OffScreenDesc(8, 8), DDERR_INVALIDCAPS,
        [](auto& d) { d.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER; });
    // This 5-5-5 format is refused because it is not the mode's layout, not for being malformed:
    // the same record is accepted below once the screen's green mask is 0x3E0.
    add("another layout", OffScreenDesc(8, 8), DDERR_INVALIDPIXELFORMAT, [](auto& d) {
        d.dwFlags |= DDSD_PIXELFORMAT;
        d.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0x7C00}, {0x3E0}, {0x1F}, {0}};
    });
    // Two back buffers make a sensible request that is not supported, while none, or no count at
    // all, is an invalid one; the codes keep these apart.
    add("two back buffers", FlipChainDesc(), DDERR_UNSUPPORTED, [](auto& d) { d.dwBackBufferCount = 2; });
    add("no back buffer", FlipChainDesc(), DDERR_INVALIDPARAMS, [](auto& d) { d.dwBackBufferCount = 0; });
    add("no back buffer count", FlipChainDesc(), DDERR_INVALIDPARAMS,
        [](auto& d) { d.dwFlags &= ~DDSD_BACKBUFFERCOUNT; });
    add("a flip that is not complex", FlipChainDesc(), DDERR_INVALIDCAPS,
        [](auto& d) { d.ddsCaps.dwCaps &= ~DDSCAPS_COMPLEX; });
    // Both fields are replaced, not edited, so the leftover back buffer count is no longer flagged
    // and the missing flip is what gets judged.
    add("a primary that does not flip", FlipChainDesc(), DDERR_UNSUPPORTED, [](auto& d) {
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        d.dwFlags = DDSD_CAPS;
    });
    add("a primary of its own size", FlipChainDesc(), DDERR_INVALIDPARAMS, [](auto& d) {
        d.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = 320;
        d.dwHeight = 240;
    });
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectDrawSurface* made = Sentinel<IDirectDrawSurface>();
        EXPECT_EQ(ddraw->CreateSurface(&c.desc, &made, nullptr), c.expected);
        EXPECT_EQ(made, nullptr);
    }
    EXPECT_EQ(platform::LiveSurfaces(), 0u);
}

TEST_F(CreateSurfaceTest, RefusesMissingRecordOutputAndOuterObject)
{
    TakeDisplay();
    DDSURFACEDESC desc = OffScreenDesc(8, 8);
    IDirectDrawSurface* made = Sentinel<IDirectDrawSurface>();
    EXPECT_EQ(ddraw->CreateSurface(nullptr, &made, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(made, nullptr);
    // With no output pointer there is nothing to null, so only the result code and the count of
    // live surfaces can show the refusal.
    EXPECT_EQ(ddraw->CreateSurface(&desc, nullptr, nullptr), DDERR_INVALIDPARAMS);
    made = Sentinel<IDirectDrawSurface>();
    // The description is valid and the output present, so the outer object is the only ground for
    // refusing.
    EXPECT_EQ(ddraw->CreateSurface(&desc, &made, Sentinel<IUnknown>()), DDERR_INVALIDPARAMS);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(platform::LiveSurfaces(), 0u);
}

TEST_F(CreateSurfaceTest, MakesOffScreenSurfacesOfAnySizeInTheModesLayout)
{
    struct Size {
        int width;
        int height;
        LONG pitch; // a whole row, padded to a whole 64-byte line
    };
    // The mask comes before TakeDisplay so that the mode's layout matches the explicit pixel
    // format each description carries.
    screen.SetGreenMask(0x3E0);
    TakeDisplay();
    // At 2 bytes a pixel, widths 1 and 3 need 2 and 6 bytes and round up to 64. Width 640 needs
    // exactly 1280, and 1001 needs 2002, which rounds up to 32 lines, 2048.
    for (const Size& size : {Size{1, 1, 64}, Size{3, 5, 64}, Size{640, 480, 1280}, Size{1001, 7, 2048}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        DDSURFACEDESC create = OffScreenDesc(size.width, size.height);
        create.dwFlags |= DDSD_PIXELFORMAT;
        create.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0x7C00}, {0x3E0}, {0x1F}, {0}};
        IDirectDrawSurface* surface = nullptr;
        ASSERT_EQ(ddraw->CreateSurface(&create, &surface, nullptr), DD_OK);
        // The surface is handed to the fixture before anything is checked, so an assertion that
        // ends the test early still leaves it to be released.
        offScreen.push_back(surface);
        DDSURFACEDESC desc = UnwrittenDesc();
        ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
        EXPECT_EQ(desc.dwWidth, DWORD(size.width));
        EXPECT_EQ(desc.dwHeight, DWORD(size.height));
        EXPECT_EQ(desc.lPitch, size.pitch);
        EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x3E0u);
        EXPECT_EQ(desc.ddsCaps.dwCaps, DWORD{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY});
        // A description says nothing about where the pixels are; only a lock does.
        EXPECT_EQ(desc.lpSurface, nullptr);
        EXPECT_TRUE(Shows(surface, Black));
    }
}

TEST_F(CreateSurfaceTest, FailsAsTheScreenSaysAndHandsBackNothing)
{
    TakeDisplay();
    // The fault is narrowed to the off-screen role, which is the kind of surface created below.
    screen.AddFault(
        {platform::Operation::CreateSurface, DDERR_OUTOFMEMORY, platform::SurfaceRole::OffScreen});
    DDSURFACEDESC desc = OffScreenDesc(8, 8);
    IDirectDrawSurface* made = Sentinel<IDirectDrawSurface>();
    EXPECT_EQ(ddraw->CreateSurface(&desc, &made, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(platform::LiveSurfaces(), 0u);
}

// The blend's widest vectors read and write whole 64-byte lines when rows start on one: every
// surface's first row does, and so do the rest unless the screen pads rows its own way.
TEST_F(CreateSurfaceTest, StartsRowsOnCacheLines)
{
    constexpr std::uintptr_t Line = 64;
    for (const std::ptrdiff_t padding : {0, 3}) {
        SCOPED_TRACE("padding " + std::to_string(padding));
        screen.SetRowPadding(padding);
        SetUpDisplay();
        for (IDirectDrawSurface* surface :
             {primary, back, MakeOffScreen(640, 480), MakeOffScreen(3, 5), MakeOffScreen(1001, 7)}) {
            DDSURFACEDESC lock = UnwrittenDesc();
            ASSERT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lock.lpSurface) % Line, 0u) << lock.dwWidth << " wide";
            // With a padding of 3 a 640-pixel row takes 1284 bytes, 4 past a whole line, so then
            // only the first row can be expected to start on one.
            if (padding == 0) {
                EXPECT_EQ(static_cast<std::uintptr_t>(lock.lPitch) % Line, 0u) << lock.dwWidth << " wide";
            }
            surface->Unlock(nullptr);
        }
        ReleaseEverything();
    }
}

TEST_F(CreateSurfaceTest, RowsTakeThePitchTheScreenAsks)
{
    struct Case {
        std::ptrdiff_t padding;
        LONG pitch;
    };
    // An odd padding cannot start rows of 16-bit pixels, so it is rounded up to a whole pixel.
    for (const Case& c : {Case{64, 1280 + 64}, Case{3, 1280 + 4}}) {
        SCOPED_TRACE(c.padding);
        screen.SetRowPadding(c.padding);
        SetUpDisplay();
        IDirectDrawSurface* picture = MakeOffScreen(640, 480);
        for (IDirectDrawSurface* surface : {primary, back, picture}) {
            DDSURFACEDESC lock = UnwrittenDesc();
            ASSERT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
            EXPECT_EQ(lock.lPitch, c.pitch);
            surface->Unlock(nullptr);
        }
        // Every row lands where the pitch puts it: through the blitter and on the screen.
        Paint(picture, Pattern);
        RECT whole{0, 0, 640, 480};
        ASSERT_EQ(back->BltFast(0, 0, picture, &whole, DDBLTFAST_WAIT), DD_OK);
        EXPECT_TRUE(Shows(back, Pattern));
        // The flip brings the picture just copied into back to the screen, where Capture reads it.
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
        const platform::ScreenFrame shown = screen.Capture();
        ASSERT_EQ(shown.width, 640);
        ASSERT_EQ(shown.height, 480);
        EXPECT_EQ(shown.At(0, 0), Pattern(0, 0));
        // Pixels on later rows expose a wrong pitch. At 1284 bytes a row, code that assumed 1280
        // would drift 2 pixels a row: 2 by row 1 and 958 by row 479.
        EXPECT_EQ(shown.At(639, 1), Pattern(639, 1));
        EXPECT_EQ(shown.At(17, 479), Pattern(17, 479));
        ReleaseEverything();
    }
}

TEST_F(DirectDrawReleaseTest, GivesTheDisplayBack)
{
    SetUpDisplay();
    ASSERT_TRUE(screen.InDisplayMode());
    Drop(back);
    Drop(primary);
    // The mode belongs to the DirectDraw object, not to its surfaces: it outlives the flip chain
    // and ends with the last reference to the object.
    EXPECT_TRUE(screen.InDisplayMode());
    EXPECT_EQ(Drop(ddraw), 0u);
    EXPECT_FALSE(screen.InDisplayMode());
    EXPECT_EQ(platform::LiveDirectDrawObjects(), 0u);
}

TEST_F(DirectDrawReleaseTest, SurfacesStillReferencedBecomeUnusableButSafe)
{
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(8, 8);
    // The device context and the lock on back are taken before the object goes, so both are
    // outstanding when the surfaces become unusable.
    HDC dc = nullptr;
    ASSERT_EQ(picture->GetDC(&dc), DD_OK);
    DDSURFACEDESC held = UnwrittenDesc();
    ASSERT_EQ(back->Lock(nullptr, &held, DDLOCK_WAIT, nullptr), DD_OK);
    // An answer of 0 with three surfaces still referenced shows that surfaces do not keep the
    // DirectDraw object alive.
    EXPECT_EQ(Drop(ddraw), 0u);
    EXPECT_FALSE(screen.InDisplayMode());
    EXPECT_EQ(platform::LiveDirectDrawObjects(), 0u);
    EXPECT_EQ(platform::LiveSurfaces(), 3u);
    DDBLTFX fx = FillWith(0);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    for (IDirectDrawSurface* surface : {primary, back, picture}) {
        DDSURFACEDESC lock = UnwrittenDesc();
        EXPECT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
        // A refused Lock leaves the record alone, unlike GetAttachedSurface below, which nulls its
        // output when it fails.
        EXPECT_EQ(lock.lpSurface, Sentinel<void>());
        EXPECT_EQ(surface->Unlock(nullptr), DDERR_SURFACELOST);
        EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
        EXPECT_EQ(surface->BltFast(0, 0, picture, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
        // Whether a surface can flip at all is judged before whether it is lost, so back and
        // picture answer DDERR_NOTFLIPPABLE and only primary reports the loss.
        EXPECT_EQ(surface->Flip(nullptr, 0), surface == primary ? DDERR_SURFACELOST : DDERR_NOTFLIPPABLE);
        IDirectDrawSurface* attached = Sentinel<IDirectDrawSurface>();
        EXPECT_EQ(surface->GetAttachedSurface(&caps, &attached), DDERR_SURFACELOST);
        EXPECT_EQ(attached, nullptr);
        // The mode it was made in is gone for good.
        EXPECT_EQ(surface->Restore(), DDERR_WRONGMODE);
    }
    // The block of memory a lock handed out is still there to write to.
    RowOf(held, 479)[639] = 0xFFFF;
    // The call reports the loss yet still gives the device context up, as the count of zero shows.
    EXPECT_EQ(picture->ReleaseDC(dc), DDERR_SURFACELOST);
    EXPECT_EQ(platform::LiveDeviceContexts(), 0u);
    EXPECT_EQ(Drop(picture), 0u);
    // Drop nulled only the local pointer. The fixture's list still holds the released address, and
    // TearDown would release it again if it were not cleared.
    offScreen.clear();
    // One reference remains because the chain holds its own on the back buffer. It goes with
    // primary, which brings the count of live surfaces to zero.
    EXPECT_EQ(Drop(back), 1u);
    EXPECT_EQ(Drop(primary), 0u);
    EXPECT_EQ(platform::LiveSurfaces(), 0u);
}

TEST_F(DirectDrawReleaseTest, ScreenKeepsTheLastPictureOnceEverythingIsGone)
{
    SetUpDisplay();
    Paint(back, Pattern);
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    // In the program's order: the flip chain goes before the DirectDraw object gives the mode back.
    ReleaseEverything();
    EXPECT_EQ(platform::LiveSurfaces(), 0u);
    const platform::ScreenFrame last = screen.Capture();
    ASSERT_EQ(last.width, 640);
    ASSERT_EQ(last.height, 480);
    // Pattern keeps the low 16 bits: (0, 0) gives 1, so it differs from black, (320, 240) gives
    // 33681, and (639, 479) gives 67223, which wraps to 1687.
    EXPECT_EQ(last.At(0, 0), Pattern(0, 0));
    EXPECT_EQ(last.At(320, 240), Pattern(320, 240));
    EXPECT_EQ(last.At(639, 479), Pattern(639, 479));
}

} // namespace

namespace {

using ConnectedServicesTest = ddraw_test::DirectDrawTest;

// Installed one after the other, each screen's arrival is heard by the window manager, which
// forgets the window and classes of the one before, and through it by DirectDraw, which loses
// the display it held there; going back to the first screen forgets the second's in turn.
TEST_F(ConnectedServicesTest, EachScreenInstalledHearsOfTheOneBefore)
{
    SetUpDisplay();
    // The second screen is declared outside the inner block so that it outlives its installation,
    // which ends at that block's closing brace.
    platform::MemoryScreen second;
    HWND secondWindow = nullptr;
    {
        const test_support::InstalledScreen installed(&second);
        EXPECT_FALSE(platform::IsWindowHandle(window));
        EXPECT_FALSE(platform::ProgramIsActive());
        DDSURFACEDESC lock{};
        lock.dwSize = sizeof lock;
        EXPECT_EQ(back->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
        // The class is registered anew: the first screen's is forgotten too.
        secondWindow = MakeWindow();
        ASSERT_NE(secondWindow, nullptr);
        // The second window's handle must differ from the first's, or a stale handle would seem
        // valid again on the new screen.
        EXPECT_NE(secondWindow, window);
        EXPECT_TRUE(platform::ProgramIsActive());
    }
    // Going back does not revive the first window, which was forgotten when the second screen
    // arrived, so the program has no active window on either screen.
    EXPECT_FALSE(platform::IsWindowHandle(secondWindow));
    EXPECT_FALSE(platform::ProgramIsActive());
}

} // namespace
