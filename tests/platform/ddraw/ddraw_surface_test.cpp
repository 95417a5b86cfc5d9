// Conformance tests of DirectDraw's surfaces on the in-memory screen: the flip chain, blits,
// locks, device contexts, flips, loss and the operations recorded; one behaviour each, exact
// result codes, a sentinel in every output a failing call must leave alone, and every test
// ends with nothing it made left alive.
#include "tests/platform/ddraw/ddraw_fixture.h"

namespace {

using namespace ddraw_test;

TEST_F(GetAttachedSurfaceTest, GivesTheBackBufferAReferenceOfItsOwn)
{
    SetUpDisplay();
    // The primary's own reference keeps the back buffer, besides the one handed out.
    EXPECT_EQ(back->AddRef(), 3u);
    EXPECT_EQ(back->Release(), 2u);
    // Giving back the handed-out reference leaves the count at 1, the one the primary holds, so
    // both surfaces are still alive. The primary's last release then takes the back buffer with
    // it, and the live count falls from 2 to 0.
    EXPECT_EQ(Drop(back), 1u);
    EXPECT_EQ(platform::LiveSurfaces(), 2u);
    EXPECT_EQ(Drop(primary), 0u);
    EXPECT_EQ(platform::LiveSurfaces(), 0u);
}

TEST_F(GetAttachedSurfaceTest, BackBufferOutlivesItsPrimaryWhileReferenced)
{
    SetUpDisplay();
    EXPECT_EQ(Drop(primary), 0u);
    // The primary went first and took its own reference with it, leaving the back buffer as the
    // single live surface. Painting it and reading it back shows that its memory survived too, and
    // not just the object.
    EXPECT_EQ(platform::LiveSurfaces(), 1u);
    Paint(back, Pattern);
    EXPECT_TRUE(Shows(back, Pattern));
    EXPECT_EQ(Drop(back), 0u);
    EXPECT_EQ(platform::LiveSurfaces(), 0u);
}

TEST_F(GetAttachedSurfaceTest, FlipChainIsARing)
{
    SetUpDisplay();
    DDSCAPS caps{DDSCAPS_FRONTBUFFER};
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(back->GetAttachedSurface(&caps, &front), DD_OK);
    EXPECT_EQ(front, primary);
    // The lookup added a reference to the primary, and dropping that one leaves 1, the program's
    // own. The back buffer therefore holds no counted reference to its primary; if it did, the two
    // would keep each other alive.
    EXPECT_EQ(Drop(front), 1u);
}

TEST_F(GetAttachedSurfaceTest, FindsNothingElse)
{
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(8, 8);
    DDSCAPS offScreenCaps{DDSCAPS_OFFSCREENPLAIN};
    DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* found = Sentinel<IDirectDrawSurface>();
    EXPECT_EQ(primary->GetAttachedSurface(&offScreenCaps, &found), DDERR_NOTFOUND);
    // A failed lookup writes null over the output, where a refused Lock or GetDC leaves the
    // caller's value alone. The sentinel is put back before each further lookup, because a null
    // left from the last one would hide a call that wrote nothing.
    EXPECT_EQ(found, nullptr);
    found = Sentinel<IDirectDrawSurface>();
    EXPECT_EQ(picture->GetAttachedSurface(&backCaps, &found), DDERR_NOTFOUND);
    EXPECT_EQ(found, nullptr);
    found = Sentinel<IDirectDrawSurface>();
    EXPECT_EQ(primary->GetAttachedSurface(nullptr, &found), DDERR_INVALIDPARAMS);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(primary->GetAttachedSurface(&backCaps, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceRecordTest, RecordsMustCarryTheirOwnSize)
{
    SetUpDisplay();
    DDSURFACEDESC desc = UnwrittenDesc();
    // Four bytes too few here and four too many for the pixel format below: the size must match
    // exactly, so a larger record is refused just like a smaller one.
    desc.dwSize = sizeof(DDSURFACEDESC) - 4;
    EXPECT_EQ(back->GetSurfaceDesc(&desc), DDERR_INVALIDPARAMS);
    EXPECT_EQ(desc.lpSurface, Sentinel<void>());
    // A call that filled the record before it checked the size would have put 640 here.
    EXPECT_EQ(desc.dwWidth, 0u);
    EXPECT_EQ(back->GetSurfaceDesc(nullptr), DDERR_INVALIDPARAMS);
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT) + 4;
    EXPECT_EQ(primary->GetPixelFormat(&format), DDERR_INVALIDPARAMS);
    EXPECT_EQ(format.dwGBitMask, 0u);
    EXPECT_EQ(primary->GetPixelFormat(nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(BltTest, ColourFillCoversTheWholeSurface)
{
    SetUpDisplay();
    // The pattern goes in first so that a pixel the fill missed would still show it. A null
    // destination rectangle stands for the whole surface.
    Paint(back, Pattern);
    DDBLTFX fx = FillWith(0x1234);
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_TRUE(Shows(back, [](int, int) { return std::uint16_t{0x1234}; }));
}

TEST_F(BltTest, ColourFillWithRectangleCoversOnlyIt)
{
    TakeDisplay();
    IDirectDrawSurface* surface = MakeOffScreen(10, 10);
    Paint(surface, Pattern);
    // The right and bottom edges are exclusive: columns 2 to 4 and rows 3 to 6 are filled, 12
    // pixels in all, and column 5 and row 7 keep the pattern.
    RECT area{2, 3, 5, 7};
    DDBLTFX fx = FillWith(0xF800);
    ASSERT_EQ(surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_TRUE(Shows(surface, [](int x, int y) {
        return x >= 2 && x < 5 && y >= 3 && y < 7 ? std::uint16_t{0xF800} : Pattern(x, y);
    }));
}

TEST_F(BltTest, RefusesWhatItCannotDoAndLeavesThePixels)
{
    TakeDisplay();
    IDirectDrawSurface* surface = MakeOffScreen(10, 10);
    Paint(surface, Pattern);
    struct Case {
        const char* name;
        RECT area;
        // When false, Blt gets a null rectangle and the area is ignored. In the same way fxSize
        // has no effect when useFx is false.
        bool useArea;
        DWORD flags;
        bool useFx;
        DWORD fxSize;
        HRESULT expected;
    };
    // Each row is wrong in one respect, so its result code can come from that alone. The surface
    // is 10 by 10: a right edge of 11 is one column too far, and {3, 3, 3, 5} has no width. Blt
    // refuses a rectangle that leaves the surface, where BltFast clips it.
    const Case cases[] = {
        {"a copy", {}, false, DDBLT_WAIT, true, sizeof(DDBLTFX), DDERR_UNSUPPORTED},
        {"an unknown flag", {}, false, DDBLT_COLORFILL | 0x1, true, sizeof(DDBLTFX), DDERR_UNSUPPORTED},
        {"no effects record", {}, false, DDBLT_COLORFILL, false, 0, DDERR_INVALIDPARAMS},
        {"a short effects record",
         {},
         false,
         DDBLT_COLORFILL,
         true,
         sizeof(DDBLTFX) - 4,
         DDERR_INVALIDPARAMS},
        {"past the right edge",
         {5, 0, 11, 4},
         true,
         DDBLT_COLORFILL,
         true,
         sizeof(DDBLTFX),
         DDERR_INVALIDRECT},
        {"above the top", {0, -1, 4, 4}, true, DDBLT_COLORFILL, true, sizeof(DDBLTFX), DDERR_INVALIDRECT},
        {"upside down", {0, 6, 4, 2}, true, DDBLT_COLORFILL, true, sizeof(DDBLTFX), DDERR_INVALIDRECT},
        {"empty", {3, 3, 3, 5}, true, DDBLT_COLORFILL, true, sizeof(DDBLTFX), DDERR_INVALIDRECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Blt takes a pointer to a rectangle that is not const, so the const table entry is copied
        // first.
        RECT area = c.area;
        DDBLTFX fx = FillWith(0xFFFF);
        // This overwrites the size FillWith put in the record, which is how the short record of
        // the table comes about.
        fx.dwSize = c.fxSize;
        EXPECT_EQ(
            surface->Blt(c.useArea ? &area : nullptr, nullptr, nullptr, c.flags, c.useFx ? &fx : nullptr),
            c.expected);
        // Checked inside the loop, so the trace names the case that drew despite its refusal.
        EXPECT_TRUE(Shows(surface, Pattern));
    }
}

TEST_F(BltFastTest, CopiesTheSourceRectangleToThePoint)
{
    TakeDisplay();
    IDirectDrawSurface* source = MakeOffScreen(8, 8);
    IDirectDrawSurface* target = MakeOffScreen(10, 10);
    Paint(source, Pattern);
    // Three columns by four rows. With its corner (1, 1) going to (2, 3), target pixel (x, y)
    // comes from source (x - 1, y - 2): target (4, 6), the last one written, shows source (3, 4).
    // Pixels outside keep the zero a new surface starts with.
    RECT area{1, 1, 4, 5};
    ASSERT_EQ(target->BltFast(2, 3, source, &area, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_TRUE(Shows(target, [](int x, int y) {
        return x >= 2 && x < 5 && y >= 3 && y < 7 ? Pattern(x - 1, y - 2) : std::uint16_t{0};
    }));
    EXPECT_TRUE(Shows(source, Pattern));
}

TEST_F(BltFastTest, CopiesTheWholeSourceWithoutARectangle)
{
    TakeDisplay();
    IDirectDrawSurface* source = MakeOffScreen(4, 3);
    IDirectDrawSurface* target = MakeOffScreen(6, 6);
    Paint(source, Pattern);
    // With a null rectangle all 4 by 3 source pixels go to (1, 2), filling columns 1 to 4 and rows
    // 2 to 4 of the target.
    ASSERT_EQ(target->BltFast(1, 2, source, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_TRUE(Shows(target, [](int x, int y) {
        return x >= 1 && x < 5 && y >= 2 && y < 5 ? Pattern(x - 1, y - 2) : std::uint16_t{0};
    }));
}

TEST_F(BltFastTest, ClipsToBothSurfaces)
{
    TakeDisplay();
    IDirectDrawSurface* source = MakeOffScreen(8, 8);
    IDirectDrawSurface* target = MakeOffScreen(6, 6);
    Paint(source, Pattern);
    // Reaches past the source on every side, and its image past the target's right and bottom.
    RECT area{-2, -1, 20, 20};
    // The rectangle's corner (-2, -1) belongs at (3, 0), so the first real source pixel lands at
    // (5, 1). Clipping the source has to move the destination by the same amount; otherwise the
    // picture would start at (3, 0). In a target 6 wide, that leaves column 5, rows 1 to 5.
    ASSERT_EQ(target->BltFast(3, 0, source, &area, DDBLTFAST_WAIT), DD_OK);
    // Source pixel (u, v) lands at (u + 5, v + 1).
    EXPECT_TRUE(Shows(
        target, [](int x, int y) { return x >= 5 && y >= 1 ? Pattern(x - 5, y - 1) : std::uint16_t{0}; }));
    // An image wholly outside the target copies nothing, and is no error.
    ASSERT_EQ(target->BltFast(6, 0, source, nullptr, DDBLTFAST_WAIT), DD_OK);
    // The coordinates are unsigned, so this is a row far below the target and not row -1. Adding
    // the source's height of 8 in 32 bits would wrap round to 7 and make the image seem to fit;
    // the pixels checked next show that nothing was copied.
    ASSERT_EQ(target->BltFast(0, 0xFFFFFFFF, source, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_TRUE(Shows(
        target, [](int x, int y) { return x >= 5 && y >= 1 ? Pattern(x - 5, y - 1) : std::uint16_t{0}; }));
}

TEST_F(BltFastTest, CopiesOverlappingRectanglesWithinOneSurface)
{
    TakeDisplay();
    IDirectDrawSurface* surface = MakeOffScreen(5, 6);
    struct Case {
        const char* name;
        DWORD x;
        DWORD y;
        RECT area;
        Picture after;
    };
    // The result must be as if the source had been read in full before anything was written.
    // Moving down a row from the top would write row 0 over row 1 before row 1 was read, and smear
    // row 0 down the surface; moving up needs the opposite order. The column cases pose the same
    // problem inside a row. The one row or column no copy reaches keeps its old pixels.
    const Case cases[] = {
        {"down a row", 0, 1, {0, 0, 5, 5}, [](int x, int y) { return Pattern(x, y == 0 ? 0 : y - 1); }},
        {"up a row", 0, 0, {0, 1, 5, 6}, [](int x, int y) { return Pattern(x, y == 5 ? 5 : y + 1); }},
        {"right a column", 1, 0, {0, 0, 4, 6}, [](int x, int y) { return Pattern(x == 0 ? 0 : x - 1, y); }},
        {"left a column", 0, 0, {1, 0, 5, 6}, [](int x, int y) { return Pattern(x == 4 ? 4 : x + 1, y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case moved the pixels, so every case starts from a fresh pattern.
        Paint(surface, Pattern);
        RECT area = c.area;
        ASSERT_EQ(surface->BltFast(c.x, c.y, surface, &area, DDBLTFAST_WAIT), DD_OK);
        EXPECT_TRUE(Shows(surface, c.after));
    }
}

TEST_F(BltFastTest, RefusesBadArgumentsAndLeavesThePixels)
{
    TakeDisplay();
    IDirectDrawSurface* source = MakeOffScreen(4, 4);
    IDirectDrawSurface* target = MakeOffScreen(4, 4);
    Paint(source, Pattern);
    // A rectangle whose edges are in the wrong order is refused, while one that merely reaches
    // past the source is clipped.
    RECT upsideDown{0, 3, 4, 1};
    RECT backwards{3, 0, 1, 4};
    EXPECT_EQ(target->BltFast(0, 0, nullptr, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);
    // The two colour key flags are known but unsupported, and get a different code from 0x100
    // below, which is refused as an invalid parameter.
    EXPECT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_UNSUPPORTED);
    EXPECT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_DESTCOLORKEY), DDERR_UNSUPPORTED);
    EXPECT_EQ(target->BltFast(0, 0, source, nullptr, 0x100), DDERR_INVALIDPARAMS);
    EXPECT_EQ(target->BltFast(0, 0, source, &upsideDown, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(target->BltFast(0, 0, source, &backwards, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // The target was not painted, so it is still black; had one of the refused calls copied the
    // source, the pattern would show here.
    EXPECT_TRUE(Shows(target, Black));
}

TEST_F(LockTest, GivesThePixelsAndThePitch)
{
    SetUpDisplay();
    DDSURFACEDESC lock = UnwrittenDesc();
    ASSERT_EQ(back->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_NE(lock.lpSurface, nullptr);
    EXPECT_NE(lock.lpSurface, Sentinel<void>());
    constexpr DWORD described =
        DDSD_LPSURFACE | DDSD_PITCH | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_CAPS;
    // This asks that the listed bits are all set and allows others besides them.
    EXPECT_EQ(lock.dwFlags & described, described);
    // 640 pixels of 2 bytes, with no padding between the rows. The masks below give the layout of
    // those 16 bits: 5 red, 6 green, 5 blue.
    EXPECT_EQ(lock.lPitch, 1280);
    EXPECT_EQ(lock.dwWidth, 640u);
    EXPECT_EQ(lock.dwHeight, 480u);
    EXPECT_EQ(lock.ddpfPixelFormat.dwRBitMask, 0xF800u);
    EXPECT_EQ(lock.ddpfPixelFormat.dwGBitMask, 0x7E0u);
    EXPECT_EQ(lock.ddpfPixelFormat.dwBBitMask, 0x1Fu);
    // Unlock is given the address from the lock here and null in other tests; it accepts both.
    EXPECT_EQ(back->Unlock(lock.lpSurface), DD_OK);
}

TEST_F(LockTest, WithARectanglePointsAtItsCorner)
{
    TakeDisplay();
    IDirectDrawSurface* surface = MakeOffScreen(10, 10);
    DDSURFACEDESC whole = UnwrittenDesc();
    ASSERT_EQ(surface->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
    // The first lock has to end before the next one, since a locked surface refuses another Lock.
    // The address stays good for comparing, because the surface's memory does not move between the
    // two.
    surface->Unlock(nullptr);
    RECT area{2, 3, 5, 6};
    DDSURFACEDESC part = UnwrittenDesc();
    ASSERT_EQ(surface->Lock(&area, &part, DDLOCK_WAIT, nullptr), DD_OK);
    // Three rows down and two pixels of 2 bytes across: with a pitch of 20 that is 64 bytes past
    // the surface's first pixel.
    EXPECT_EQ(part.lpSurface, static_cast<BYTE*>(whole.lpSurface) + 3 * whole.lPitch + 2 * 2);
    // The pitch is still the whole surface's. The caller steps from row to row of the part with
    // it, and the part's own width would land in the wrong place.
    EXPECT_EQ(part.lPitch, whole.lPitch);
    surface->Unlock(nullptr);
}

TEST_F(LockTest, RefusesBadRecordsAndRectanglesAndLeavesThemAlone)
{
    TakeDisplay();
    IDirectDrawSurface* surface = MakeOffScreen(10, 10);
    struct Case {
        const char* name;
        DWORD size;
        bool useArea;
        RECT area;
        HRESULT expected;
    };
    // The record's size must be exact: one byte short, four too long and zero are all refused. The
    // rectangles are measured against a 10 by 10 surface, where {0, 0, 10, 11} asks for one row
    // too many, and {4, 4, 4, 4} holds no pixel.
    const Case cases[] = {
        {"a short record", sizeof(DDSURFACEDESC) - 1, false, {}, DDERR_INVALIDPARAMS},
        {"a long record", sizeof(DDSURFACEDESC) + 4, false, {}, DDERR_INVALIDPARAMS},
        {"no record size", 0, false, {}, DDERR_INVALIDPARAMS},
        {"past the bottom", sizeof(DDSURFACEDESC), true, {0, 0, 10, 11}, DDERR_INVALIDRECT},
        {"left of the surface", sizeof(DDSURFACEDESC), true, {-1, 0, 10, 10}, DDERR_INVALIDRECT},
        {"upside down", sizeof(DDSURFACEDESC), true, {0, 5, 10, 4}, DDERR_INVALIDRECT},
        {"empty", sizeof(DDSURFACEDESC), true, {4, 4, 4, 4}, DDERR_INVALIDRECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DDSURFACEDESC lock = UnwrittenDesc();
        lock.dwSize = c.size;
        RECT area = c.area;
        EXPECT_EQ(surface->Lock(c.useArea ? &area : nullptr, &lock, DDLOCK_WAIT, nullptr), c.expected);
        // A refused lock writes none of its outputs: the address is still the sentinel, the size
        // is the bad one passed in, and the pitch is zero.
        EXPECT_EQ(lock.lpSurface, Sentinel<void>());
        EXPECT_EQ(lock.dwSize, c.size);
        EXPECT_EQ(lock.lPitch, 0);
    }
    EXPECT_EQ(surface->Lock(nullptr, nullptr, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    // None of them left the surface locked.
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
}

TEST_F(LockTest, UnlockNeedsALock)
{
    TakeDisplay();
    IDirectDrawSurface* surface = MakeOffScreen(4, 4);
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
    DDSURFACEDESC lock = UnwrittenDesc();
    ASSERT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
    // The one Unlock above used up the lock, so a second finds nothing to end.
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
}

// The locking rules: a surface that is locked, or has lent its device context, refuses every
// call that would touch its pixels, and takes them all again once it is let go.
TEST_F(LockTest, HeldSurfaceRefusesWhatWouldTouchItsPixels)
{
    SetUpDisplay();
    // As large as the back buffer, so whole-surface copies fit in both directions.
    IDirectDrawSurface* picture = MakeOffScreen(640, 480);
    DDSURFACEDESC held = UnwrittenDesc();
    // Taking the hold stores the context here and letting go hands it back, so both functions
    // capture it by reference and it must outlive the table.
    HDC lent = nullptr;
    struct Hold {
        const char* name;
        // These return void because the ASSERT macros inside them need a function that does. A
        // failed ASSERT leaves that function alone, not the whole test.
        std::function<void(IDirectDrawSurface*)> take;
        std::function<void(IDirectDrawSurface*)> letGo;
        // What a further GetDC answers depends on the kind of hold: busy for a lock, already
        // created for a lent context. That is why GetDC is checked apart from the uses below,
        // which all answer busy under both.
        HRESULT getDC;
    };
    const Hold holds[] = {
        {"locked",
         [&](IDirectDrawSurface* s) { ASSERT_EQ(s->Lock(nullptr, &held, DDLOCK_WAIT, nullptr), DD_OK); },
         [&](IDirectDrawSurface* s) { ASSERT_EQ(s->Unlock(nullptr), DD_OK); }, DDERR_SURFACEBUSY},
        {"lending its device context", [&](IDirectDrawSurface* s) { ASSERT_EQ(s->GetDC(&lent), DD_OK); },
         [&](IDirectDrawSurface* s) { ASSERT_EQ(s->ReleaseDC(lent), DD_OK); }, DDERR_DCALREADYCREATED},
    };
    struct Use {
        const char* name;
        std::function<HRESULT(IDirectDrawSurface* held)> call;
    };
    const Use uses[] = {
        {"Lock",
         [](IDirectDrawSurface* s) {
             DDSURFACEDESC lock = UnwrittenDesc();
             const HRESULT result = s->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
             if (result == DD_OK) {
                 // The same use runs again once the hold is gone and then succeeds. It must undo
                 // its own lock, or the next use would find the surface busy.
                 s->Unlock(nullptr);
             } else {
                 EXPECT_EQ(lock.lpSurface, Sentinel<void>());
             }
             return result;
         }},
        {"colour fill",
         [](IDirectDrawSurface* s) {
             DDBLTFX fx = FillWith(0);
             return s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
         }},
        {"copy onto it",
         [&](IDirectDrawSurface* s) {
             // The partner is whichever of the two surfaces is not held, so source and target
             // differ and the hold is the one reason to refuse.
             return s->BltFast(0, 0, s == picture ? back : picture, nullptr, DDBLTFAST_WAIT);
         }},
        {"copy from it",
         [&](IDirectDrawSurface* s) {
             return (s == picture ? back : picture)->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT);
         }},
    };
    for (const Hold& hold : holds) {
        for (IDirectDrawSurface* surface : {back, picture}) {
            SCOPED_TRACE(std::string(hold.name) + (surface == back ? ", the back buffer" : ", a picture"));
            hold.take(surface);
            for (const Use& use : uses) {
                SCOPED_TRACE(use.name);
                EXPECT_EQ(use.call(surface), DDERR_SURFACEBUSY);
            }
            // The hold's own context is out in one of the two cases, so a fresh variable shows
            // whether the refused call wrote anything.
            HDC second = Sentinel<HDC__>();
            EXPECT_EQ(surface->GetDC(&second), hold.getDC);
            EXPECT_EQ(second, Sentinel<HDC__>());
            // A picture takes no part in the flip, so only a hold on the back buffer is expected
            // to stop it here.
            if (surface == back) {
                EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACEBUSY);
            }
            hold.letGo(surface);
            // The same calls now succeed, which shows that the refused ones left no lock or other
            // hold behind.
            for (const Use& use : uses) {
                SCOPED_TRACE(use.name);
                EXPECT_EQ(use.call(surface), DD_OK);
            }
        }
        // The front buffer's memory trades places too, so a hold on it stops the flip as well.
        hold.take(primary);
        EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACEBUSY);
        hold.letGo(primary);
        EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK);
    }
}

TEST_F(GetDCTest, LendsOneContextThatDrawsIntoTheSurface)
{
    // Set before the surfaces are made, so that their rows have a gap after the last pixel.
    // Drawing that took the pitch to be 1280 would slip further out of place with each row.
    screen.SetRowPadding(6);
    SetUpDisplay();
    // With the surface black, a pixel that is not zero can only have come from the text.
    DDBLTFX fx = FillWith(0);
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(platform::LiveDeviceContexts(), 1u);
    // A new context fills the box behind its text with a background colour by default, and those
    // pixels would be counted as drawn below.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOutA(dc, 10, 10, "FPS:0", 5));
    // The context goes back before the Lock below, which the surface would refuse while lending
    // it.
    ASSERT_EQ(back->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(platform::LiveDeviceContexts(), 0u);
    // Red text from row 10 on, reached at the surface's own pitch; nothing above it.
    DDSURFACEDESC lock = UnwrittenDesc();
    ASSERT_EQ(back->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    int red = 0;
    int above = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (RowOf(lock, y)[x] != 0) {
                // RGB(255, 0, 0) becomes 0xF800 in this pixel format. Pixels of other colours do
                // not fail the test, as long as some are pure red and none lie in rows 0 to 9.
                red += RowOf(lock, y)[x] == 0xF800;
                above += y < 10;
            }
    back->Unlock(nullptr);
    EXPECT_GT(red, 0);
    EXPECT_EQ(above, 0);
}

TEST_F(GetDCTest, ReleaseDCTakesBackOnlyTheContextItLent)
{
    TakeDisplay();
    IDirectDrawSurface* surface = MakeOffScreen(8, 8);
    // Nothing is lent yet, so a null context must not be taken for a match with the absence of
    // one.
    EXPECT_EQ(surface->ReleaseDC(nullptr), DDERR_INVALIDPARAMS);
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    // A genuine context, but not one this surface lent. After the refusal it still belongs to the
    // test, which deletes it.
    const HDC stranger = CreateCompatibleDC(nullptr);
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(surface->ReleaseDC(stranger), DDERR_INVALIDPARAMS);
    EXPECT_EQ(surface->ReleaseDC(nullptr), DDERR_INVALIDPARAMS);
    DeleteDC(stranger);
    // Its own context is still lent.
    HDC again = Sentinel<HDC__>();
    EXPECT_EQ(surface->GetDC(&again), DDERR_DCALREADYCREATED);
    EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
    // The context went back with the call before, so handing it in twice is refused, with the same
    // code as a stranger.
    EXPECT_EQ(surface->ReleaseDC(dc), DDERR_INVALIDPARAMS);
    EXPECT_EQ(surface->GetDC(nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(GetDCTest, ReleasingTheSurfaceGivesBackALentContext)
{
    TakeDisplay();
    IDirectDrawSurface* surface = MakeOffScreen(8, 8);
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    // The context is still out here and ReleaseDC was not called, so releasing the surface has to
    // give it back.
    ReleaseEverything();
    EXPECT_EQ(platform::LiveDeviceContexts(), 0u);
}

TEST_F(GetDCTest, FailsAsTheScreenSaysAndLendsNothing)
{
    TakeDisplay();
    IDirectDrawSurface* surface = MakeOffScreen(8, 8);
    // The screen is told to refuse GetDC, to show that the surface passes the screen's code on
    // unchanged and keeps no half-made hold.
    screen.AddFault({platform::Operation::GetDC, DDERR_CANTCREATEDC});
    HDC dc = Sentinel<HDC__>();
    EXPECT_EQ(surface->GetDC(&dc), DDERR_CANTCREATEDC);
    EXPECT_EQ(dc, Sentinel<HDC__>());
    EXPECT_EQ(platform::LiveDeviceContexts(), 0u);
    // Nothing is held: the surface can be locked.
    EXPECT_NE(LockedAddress(surface), nullptr);
}

TEST_F(FlipTest, ShowsTheBackBufferByTradingMemory)
{
    SetUpDisplay();
    // Both addresses are noted before the flip, so that the checks after it can tell traded memory
    // from copied pixels.
    void* const frontMemory = LockedAddress(primary);
    void* const backMemory = LockedAddress(back);
    Paint(back, Pattern);
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(screen.PresentCount(), 1);
    const platform::ScreenFrame shown = screen.Capture();
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    EXPECT_EQ(shown.At(0, 0), Pattern(0, 0));
    EXPECT_EQ(shown.At(639, 479), Pattern(639, 479));
    // No copy: the two memories traded places.
    EXPECT_EQ(LockedAddress(primary), backMemory);
    // A consequence for callers: an address from a lock before the flip now names the other
    // surface's pixels, so it has to be asked for again after each flip.
    EXPECT_EQ(LockedAddress(back), frontMemory);
    EXPECT_TRUE(Shows(primary, Pattern));
    // The program's reference is still the back buffer.
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* attached = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &attached), DD_OK);
    EXPECT_EQ(attached, back);
    Drop(attached);
    DDSURFACEDESC desc = UnwrittenDesc();
    ASSERT_EQ(back->GetSurfaceDesc(&desc), DD_OK);
    // Its memory was on the display until now, but the surface still describes itself as the back
    // buffer: the roles stay with the objects and only the memory moves.
    EXPECT_EQ(desc.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER, DWORD{DDSCAPS_BACKBUFFER});
}

// The display refreshes every 16 ms of the scripted clock from 0: a flip made at 0 is pending
// until 16.
constexpr std::uint32_t Refresh = 16;

TEST_F(PendingFlipTest, SecondFlipIsRefusedUntilTheRefreshAndChangesNothing)
{
    screen.SetRefreshInterval(Refresh);
    SetUpDisplay();
    DDBLTFX fx = FillWith(0x1111);
    // A colour of its own marks this frame. If a refused flip traded the memory anyway, the
    // display would show the other buffer, which was not filled.
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    // At 15 ms the refresh is still one millisecond away, so the flip must still be refused. The
    // step to 16 below is the first moment it may succeed.
    screen.AdvanceClock(Refresh - 1);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(screen.PresentCount(), 1);
    EXPECT_EQ(screen.Capture().At(0, 0), 0x1111) << "a refused flip traded nothing";
    EXPECT_EQ(screen.Milliseconds(), Refresh - 1) << "a refused flip waited for nothing";

    screen.AdvanceClock(1);
    EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK) << "the refresh took the picture";
    EXPECT_EQ(screen.PresentCount(), 2);
    // Asked to wait, it flips at the next refresh.
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // The flip at 16 was pending until 32, and the waiting call moved the scripted clock there
    // itself, so no real time passes.
    EXPECT_EQ(screen.Milliseconds(), 2 * Refresh);
    EXPECT_EQ(screen.PresentCount(), 3);
}

// Each call that draws on a surface, with or without its wait flag; a call that succeeds gives
// back whatever it took.
struct DrawingCall {
    const char* name;
    std::function<HRESULT(IDirectDrawSurface* target, IDirectDrawSurface* source, bool wait)> call;
};

const DrawingCall DrawingCalls[] = {
    {"Blt",
     [](IDirectDrawSurface* target, IDirectDrawSurface*, bool wait) {
         DDBLTFX fx = FillWith(0x2222);
         return target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | (wait ? DDBLT_WAIT : 0), &fx);
     }},
    {"BltFast",
     [](IDirectDrawSurface* target, IDirectDrawSurface* source, bool wait) {
         // DDBLTFAST_NOCOLORKEY is zero, so the call without waiting passes no flags at all.
         return target->BltFast(0, 0, source, nullptr, wait ? DDBLTFAST_WAIT : DDBLTFAST_NOCOLORKEY);
     }},
    {"Lock",
     [](IDirectDrawSurface* target, IDirectDrawSurface*, bool wait) {
         DDSURFACEDESC lock = UnwrittenDesc();
         const HRESULT result = target->Lock(nullptr, &lock, wait ? DDLOCK_WAIT : 0, nullptr);
         if (result == DD_OK)
             target->Unlock(nullptr);
         else
             EXPECT_EQ(lock.lpSurface, Sentinel<void>()) << "a refused lock wrote its record";
         return result;
     }},
};

TEST_F(PendingFlipTest, FlipChainIsDrawnOnOnlyOnceTheRefreshHasCome)
{
    screen.SetRefreshInterval(Refresh);
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(640, 480);
    for (const DrawingCall& drawing : DrawingCalls) {
        for (IDirectDrawSurface* target : {back, primary}) {
            SCOPED_TRACE(std::string(drawing.name) +
                         (target == back ? " on the back buffer" : " on the primary"));
            // Every round ends after the refresh, so this flip is accepted without waiting. The
            // first is made at 0 and waited out to 16, the second at 16 and waited out to 32, so
            // each is pending for a full interval.
            ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
            const std::uint32_t flipped = screen.Milliseconds();
            // The frame is kept to compare the whole picture after the refusal. It matters most
            // when the target is the primary, whose memory is the one on display.
            const platform::ScreenFrame shown = screen.Capture();
            EXPECT_EQ(drawing.call(target, picture, false), DDERR_WASSTILLDRAWING);
            EXPECT_EQ(screen.Milliseconds(), flipped) << "without its flag the call does not wait";
            EXPECT_EQ(screen.Capture().pixels, shown.pixels) << "a refused call drew nothing";
            EXPECT_EQ(drawing.call(target, picture, true), DD_OK);
            EXPECT_EQ(screen.Milliseconds(), flipped + Refresh) << "with it the call waits for the refresh";
            EXPECT_EQ(drawing.call(target, picture, false), DD_OK) << "the flip is done";
        }
    }
}

TEST_F(PendingFlipTest, BackBufferLendsNoContextUntilTheRefresh)
{
    screen.SetRefreshInterval(Refresh);
    SetUpDisplay();
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    HDC dc = Sentinel<HDC__>();
    // GetDC has no wait flag, so it answers at once that the flip is still pending and leaves the
    // clock at 0. That is why it is tested apart from the drawing calls above.
    EXPECT_EQ(back->GetDC(&dc), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(dc, Sentinel<HDC__>());
    EXPECT_EQ(platform::LiveDeviceContexts(), 0u);
    EXPECT_EQ(screen.Milliseconds(), 0u);
    screen.AdvanceClock(Refresh);
    ASSERT_EQ(back->GetDC(&dc), DD_OK);
    EXPECT_EQ(back->ReleaseDC(dc), DD_OK);
}

TEST_F(PendingFlipTest, OffScreenSurfacesNeverWait)
{
    screen.SetRefreshInterval(Refresh);
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(640, 480);
    IDirectDrawSurface* other = MakeOffScreen(640, 480);
    // The clock does not move in the rest of this test, so this flip stays pending behind all the
    // calls below.
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    for (const DrawingCall& drawing : DrawingCalls) {
        SCOPED_TRACE(drawing.name);
        EXPECT_EQ(drawing.call(picture, other, false), DD_OK);
        EXPECT_EQ(drawing.call(picture, other, true), DD_OK);
    }
    // Reading the flip chain is not drawing on it.
    EXPECT_EQ(picture->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(picture->GetDC(&dc), DD_OK);
    EXPECT_EQ(picture->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(screen.Milliseconds(), 0u) << "nothing waited";
    DDSURFACEDESC lock = UnwrittenDesc();
    // Without this check the successes above would prove little, since they would also be seen if
    // the flip had ended early.
    EXPECT_EQ(back->Lock(nullptr, &lock, 0, nullptr), DDERR_WASSTILLDRAWING) << "the flip is still pending";
}

TEST_F(PendingFlipTest, LossEndsAPendingFlipAtOnce)
{
    struct Loss {
        const char* name;
        std::function<void(platform::MemoryScreen&)> lose;
    };
    const Loss losses[] = {
        {"another program took the display", [](platform::MemoryScreen& s) { s.Deactivate(); }},
        {"the display lost its memory", [](platform::MemoryScreen& s) { s.LoseSurfaces(); }},
    };
    // Set once, while the clock runs on through both losses: the first round starts at 0 and the
    // second at 16.
    screen.SetRefreshInterval(Refresh);
    SetUpDisplay();
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.name);
        ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
        const std::uint32_t flipped = screen.Milliseconds();
        loss.lose(screen);
        // The loss happens on the screen, and its events are taken here before the calls below are
        // expected to see it.
        TakeScreenEvents();
        DDSURFACEDESC lock = UnwrittenDesc();
        // Both calls carry their wait flag and must still answer at once: the refresh they would
        // wait for no longer matters to a lost surface.
        EXPECT_EQ(back->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
        EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
        // Restore is refused while the program is inactive, so the first loss needs this. In the
        // second the program was active throughout.
        screen.Activate();
        TakeScreenEvents();
        ASSERT_EQ(primary->Restore(), DD_OK);
        // Restored, the chain draws and flips at once: nothing is left to wait for.
        EXPECT_EQ(back->Lock(nullptr, &lock, 0, nullptr), DD_OK);
        EXPECT_EQ(back->Unlock(nullptr), DD_OK);
        EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK);
        // This covers everything since the loss, including the two calls that asked to wait: not
        // one of them moved the clock.
        EXPECT_EQ(screen.Milliseconds(), flipped);
        // That flip is pending as any other; its refresh comes before the next loss.
        DDBLTFX fx = FillWith(0);
        // The waiting fill carries the clock to the refresh. Without it the next round would start
        // with a flip still pending, and its first Flip, which does not wait, would be refused.
        ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        EXPECT_EQ(screen.Milliseconds(), flipped + Refresh);
    }
}

TEST_F(PendingFlipTest, ReleaseOfTheDirectDrawObjectEndsAPendingFlip)
{
    screen.SetRefreshInterval(Refresh);
    SetUpDisplay();
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    // Makes sure the flip is really pending, or the check after the release would show nothing.
    ASSERT_FALSE(screen.PictureTaken());
    // The count reaches 0 while both surfaces are still referenced, so they hold no reference to
    // the object that made them.
    EXPECT_EQ(Drop(ddraw), 0u);
    EXPECT_FALSE(screen.InDisplayMode());
    EXPECT_TRUE(screen.PictureTaken()) << "the display let go of the picture with the mode";
    // The surfaces still referenced are lost, and a wait on them does not wait.
    DDSURFACEDESC lock = UnwrittenDesc();
    EXPECT_EQ(back->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    DDBLTFX fx = FillWith(0);
    EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DDERR_SURFACELOST);
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(screen.Milliseconds(), 0u);
}

TEST_F(FlipTest, FlipsOnlyThePrimaryToItsBackBuffer)
{
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(640, 480);
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
    EXPECT_EQ(picture->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
    // The picture is a usable surface of the right size, but not part of the chain, so it cannot
    // be named as the flip's target.
    EXPECT_EQ(primary->Flip(picture, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(primary->Flip(nullptr, 0x100), DDERR_INVALIDPARAMS);
    // Checked before the flip that succeeds, so a refused call that still showed a frame cannot be
    // mistaken for it.
    EXPECT_EQ(screen.PresentCount(), 0);
    // Naming the back buffer does the same as passing null.
    EXPECT_EQ(primary->Flip(back, 0), DD_OK);
    EXPECT_EQ(screen.PresentCount(), 1);
}

TEST_F(FlipTest, BusyScreenLeavesTheFrameUnshown)
{
    SetUpDisplay();
    // The screen itself refuses, with the code a pending flip gives, although no refresh interval
    // is set here. The trade must therefore not happen before the screen has accepted the flip.
    screen.AddFault({platform::Operation::Flip, DDERR_WASSTILLDRAWING});
    void* const backMemory = LockedAddress(back);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(screen.PresentCount(), 0);
    EXPECT_EQ(LockedAddress(back), backMemory);
}

TEST_F(SurfaceLossTest, DeactivationLosesTheFlipChainOnly)
{
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(8, 8);
    screen.Deactivate();
    TakeScreenEvents();
    ASSERT_FALSE(platform::ProgramIsActive());
    for (IDirectDrawSurface* surface : {primary, back}) {
        DDSURFACEDESC lock = UnwrittenDesc();
        EXPECT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
        EXPECT_EQ(lock.lpSurface, Sentinel<void>());
    }
    // Losing the display by deactivation does not touch a surface outside the flip chain, which
    // can still be locked.
    EXPECT_NE(LockedAddress(picture), nullptr);
}

TEST_F(SurfaceLossTest, LostSurfaceRefusesEveryOperation)
{
    SetUpDisplay();
    // Only the flip chain is lost, so the picture shows a lost source is refused too.
    IDirectDrawSurface* picture = MakeOffScreen(640, 480);
    screen.Deactivate();
    TakeScreenEvents();
    struct Use {
        const char* name;
        std::function<HRESULT()> call;
    };
    // The records are well formed and the outputs hold sentinels, so a refusal can come from the
    // loss alone and any write would be seen.
    DDSURFACEDESC desc = UnwrittenDesc();
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    DDBLTFX fx = FillWith(0);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* attached = Sentinel<IDirectDrawSurface>();
    HDC dc = Sentinel<HDC__>();
    // The loss is answered ahead of a call's other objections. Unlock says lost though nothing is
    // locked, and ReleaseDC says lost though its context is null, where a usable surface would
    // answer not locked and invalid parameters. Flip goes to the primary, because the back buffer
    // is not flippable even when usable.
    const Use uses[] = {
        {"Lock", [&] { return back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr); }},
        {"Unlock", [&] { return back->Unlock(nullptr); }},
        {"Blt", [&] { return back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx); }},
        {"BltFast onto it", [&] { return back->BltFast(0, 0, picture, nullptr, DDBLTFAST_WAIT); }},
        {"BltFast from it", [&] { return picture->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT); }},
        {"GetDC", [&] { return back->GetDC(&dc); }},
        {"ReleaseDC", [&] { return back->ReleaseDC(nullptr); }},
        {"GetPixelFormat", [&] { return back->GetPixelFormat(&format); }},
        {"GetSurfaceDesc", [&] { return back->GetSurfaceDesc(&desc); }},
        {"GetAttachedSurface", [&] { return primary->GetAttachedSurface(&caps, &attached); }},
        {"Flip", [&] { return primary->Flip(nullptr, 0); }},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.name);
        EXPECT_EQ(use.call(), DDERR_SURFACELOST);
    }
    EXPECT_EQ(desc.lpSurface, Sentinel<void>());
    EXPECT_EQ(desc.dwWidth, 0u);
    EXPECT_EQ(format.dwGBitMask, 0u);
    EXPECT_EQ(dc, Sentinel<HDC__>());
    // The lookup clears its output on this failure as well, while the other calls leave theirs
    // untouched.
    EXPECT_EQ(attached, nullptr);
    EXPECT_EQ(screen.PresentCount(), 0);
    // Whatever a wrongly successful call handed out goes back, so a failure stays in this test.
    Drop(attached);
    if (dc != Sentinel<HDC__>())
        back->ReleaseDC(dc);
}

TEST_F(SurfaceLossTest, RestoreWaitsUntilTheProgramIsActiveAgain)
{
    SetUpDisplay();
    screen.Deactivate();
    TakeScreenEvents();
    // Inactivity is reported first for both surfaces. Once the program is active, a back buffer
    // whose primary is still lost answers DDERR_IMPLICITLYCREATED instead.
    EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
    EXPECT_EQ(back->Restore(), DDERR_WRONGMODE);
    screen.Activate();
    TakeScreenEvents();
    ASSERT_TRUE(platform::ProgramIsActive());
    EXPECT_EQ(primary->Restore(), DD_OK);
    // The back buffer came back with its primary.
    EXPECT_EQ(back->Restore(), DD_OK);
    EXPECT_NE(LockedAddress(back), nullptr);
    EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK);
}

TEST_F(SurfaceLossTest, RestoreClearsTheMemoryInsteadOfBringingItBack)
{
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(16, 16);
    for (IDirectDrawSurface* surface : {primary, back, picture})
        Paint(surface, Pattern);
    // Taken before the loss, because a lost surface cannot be locked to learn its address.
    void* const backMemory = LockedAddress(back);
    platform::LoseDisplaySurfaces();
    // The primary brings its back buffer back with it, so two calls are enough for three surfaces;
    // the picture needs its own.
    ASSERT_EQ(primary->Restore(), DD_OK);
    ASSERT_EQ(picture->Restore(), DD_OK);
    for (IDirectDrawSurface* surface : {primary, back, picture})
        EXPECT_TRUE(Shows(surface, Black));
    // In place: an address from an earlier lock still names the surface's memory.
    EXPECT_EQ(LockedAddress(back), backMemory);
}

TEST_F(SurfaceLossTest, BackBufferAloneCannotBeRestored)
{
    SetUpDisplay();
    platform::LoseDisplaySurfaces();
    EXPECT_EQ(back->Restore(), DDERR_IMPLICITLYCREATED);
    ASSERT_EQ(primary->Restore(), DD_OK);
    // With the primary restored the back buffer is usable already, so there is nothing left to
    // refuse.
    EXPECT_EQ(back->Restore(), DD_OK);
}

TEST_F(SurfaceLossTest, RestoringAUsableSurfaceChangesNothing)
{
    TakeDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(8, 8);
    Paint(picture, Pattern);
    EXPECT_EQ(picture->Restore(), DD_OK);
    // Clearing belongs to bringing back lost memory. A program may call Restore without knowing
    // whether the surface was lost, and must not lose its pixels by it.
    EXPECT_TRUE(Shows(picture, Pattern));
}

TEST_F(SurfaceLossTest, DisplayLossTakesOffScreenSurfacesToo)
{
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(8, 8);
    // Unlike a deactivation, this loss takes the memory of every surface in the test, the picture
    // included.
    screen.LoseSurfaces();
    TakeScreenEvents();
    for (IDirectDrawSurface* surface : {primary, back, picture}) {
        DDSURFACEDESC lock = UnwrittenDesc();
        EXPECT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    }
    // The program stayed active, so everything comes back at once.
    EXPECT_EQ(picture->Restore(), DD_OK);
    EXPECT_EQ(primary->Restore(), DD_OK);
    EXPECT_NE(LockedAddress(back), nullptr);
}

TEST_F(SurfaceLossTest, LossEndsALockAndAReleaseDCStillGivesTheContextBack)
{
    TakeDisplay();
    IDirectDrawSurface* locked = MakeOffScreen(8, 8);
    IDirectDrawSurface* lending = MakeOffScreen(8, 8);
    DDSURFACEDESC lock = UnwrittenDesc();
    ASSERT_EQ(locked->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(lending->GetDC(&dc), DD_OK);
    platform::LoseDisplaySurfaces();
    // The surface was locked when it was lost, and the answer is the loss and not success. The
    // lock itself is over, as the LockedAddress call after the restore shows.
    EXPECT_EQ(locked->Unlock(nullptr), DDERR_SURFACELOST);
    // The result code is a failure, yet the context is given back, as the live count on the next
    // line shows. A caller that sees the loss here has no context left to return.
    EXPECT_EQ(lending->ReleaseDC(dc), DDERR_SURFACELOST);
    EXPECT_EQ(platform::LiveDeviceContexts(), 0u);
    ASSERT_EQ(locked->Restore(), DD_OK);
    ASSERT_EQ(lending->Restore(), DD_OK);
    EXPECT_NE(LockedAddress(locked), nullptr);
    EXPECT_NE(LockedAddress(lending), nullptr);
}

std::string Describe(const platform::OperationCall& call)
{
    // Indexed by the number of the operation, so the names must stand in the order of
    // platform::Operation; one added in the middle there needs its name at the same place here.
    // The roles below follow their own enumeration in the same way.
    static const char* const operations[] = {"DirectDrawCreate",
                                             "SetCooperativeLevel",
                                             "SetDisplayMode",
                                             "CreateSurface",
                                             "GetAttachedSurface",
                                             "GetPixelFormat",
                                             "GetSurfaceDesc",
                                             "Blt",
                                             "BltFast",
                                             "Lock",
                                             "Unlock",
                                             "GetDC",
                                             "ReleaseDC",
                                             "Flip",
                                             "Restore",
                                             "Release",
                                             "CreateCompatibleDC"};
    static const char* const roles[] = {"", " primary", " back buffer", " off-screen"};
    // One operand has to be a std::string, since two plain character pointers cannot be added. A
    // surface id of 0 marks a call on no surface and is left out: a primary with id 1 gives
    // "CreateSurface primary 1", and creating the DirectDraw object gives just its name.
    return operations[static_cast<int>(call.operation)] + std::string(roles[static_cast<int>(call.role)]) +
           (call.surfaceId != 0 ? " " + std::to_string(call.surfaceId) : "");
}

std::vector<std::string> Describe(const std::vector<platform::OperationCall>& calls)
{
    std::vector<std::string> described;
    for (const platform::OperationCall& call : calls)
        described.push_back(Describe(call));
    return described;
}

TEST_F(OperationRecordTest, NamesEachOperationWithItsSurfaceInCreationOrder)
{
    // Drops whatever was recorded before, so the list starts with the creation of the DirectDraw
    // object.
    screen.ClearOperations();
    SetUpDisplay();
    // This surface gets id 3. The primary took 1, and the back buffer made along with it took 2
    // without a CreateSurface entry of its own.
    IDirectDrawSurface* first = MakeOffScreen(8, 8);
    IDirectDrawSurface* second = MakeOffScreen(8, 8);
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    // The results of these calls are not looked at; what counts is that each leaves one entry, in
    // this order. Restore is recorded too, though the primary was not lost.
    primary->GetPixelFormat(&format);
    DDSURFACEDESC lock = UnwrittenDesc();
    second->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
    second->Unlock(nullptr);
    back->BltFast(0, 0, first, nullptr, DDBLTFAST_WAIT);
    primary->Flip(nullptr, 0);
    primary->Restore();
    ReleaseEverything();
    // The releases at the end come in a fixed order: the pictures as they were made, then the back
    // buffer, then its primary, and last the DirectDraw object, which has no surface id.
    const std::vector<std::string> expected = {"DirectDrawCreate",
                                               "SetCooperativeLevel",
                                               "SetDisplayMode",
                                               "CreateSurface primary 1",
                                               "GetAttachedSurface primary 1",
                                               "CreateSurface off-screen 3",
                                               "CreateSurface off-screen 4",
                                               "GetPixelFormat primary 1",
                                               "Lock off-screen 4",
                                               "Unlock off-screen 4",
                                               "BltFast back buffer 2",
                                               "Flip primary 1",
                                               "Restore primary 1",
                                               "Release off-screen 3",
                                               "Release off-screen 4",
                                               "Release back buffer 2",
                                               "Release primary 1",
                                               "Release"};
    EXPECT_EQ(Describe(screen.Operations()), expected);
}

TEST_F(OperationRecordTest, ScreenFailsAnOperationBeforeItActs)
{
    SetUpDisplay();
    IDirectDrawSurface* picture = MakeOffScreen(640, 480);
    Paint(picture, Pattern);
    // A fault can name a role, so these two are for the back buffer and leave the picture's
    // operations alone.
    screen.AddFault({platform::Operation::Lock, DDERR_SURFACELOST, platform::SurfaceRole::BackBuffer});
    screen.AddFault({platform::Operation::BltFast, DDERR_GENERIC, platform::SurfaceRole::BackBuffer});
    DDSURFACEDESC lock = UnwrittenDesc();
    EXPECT_EQ(back->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(lock.lpSurface, Sentinel<void>());
    EXPECT_EQ(back->BltFast(0, 0, picture, nullptr, DDBLTFAST_WAIT), DDERR_GENERIC);
    // Neither acted: the back buffer is not locked, and holds what it held.
    EXPECT_TRUE(Shows(back, Black));
    // A loss the screen only reported leaves nothing to restore.
    EXPECT_EQ(back->Restore(), DD_OK);
}

// The fill and the copy take whole unpadded rows as one block; padded rows, part rows and a
// colour of two different bytes go row by row. Both ways must put the same pixels in the same
// places, and never write between a padded surface's rows.
TEST_F(BltTest, ColourFillKeepsToItsRectangleWithAndWithoutPadding)
{
    struct Case {
        const char* name;
        DWORD colour;
        RECT area;
    };
    // Colours such as 0x5A5A have two equal bytes and can be filled byte by byte; 0x1234 cannot,
    // since its bytes must stay in order within each pixel. The areas cover everything, a band of
    // full rows, a part inside the rows, and the end of the last row, where a fill that ran too
    // far would leave the picture.
    const Case cases[] = {
        {"black over everything", 0x0000, {0, 0, 10, 6}},
        {"equal bytes over whole rows", 0xFFFF, {0, 2, 10, 5}},
        {"equal bytes inside the rows", 0x5A5A, {2, 1, 5, 4}},
        {"different bytes over whole rows", 0x1234, {0, 2, 10, 5}},
        {"different bytes on the last row", 0x00FF, {3, 5, 10, 6}},
    };
    for (const std::ptrdiff_t padding : {0, 6}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", padding " + std::to_string(padding));
            // Set before the display is taken, and everything is released at the end of the case,
            // so each combination gets surfaces made with its own padding.
            screen.SetRowPadding(padding);
            TakeDisplay();
            IDirectDrawSurface* surface = MakeOffScreen(10, 6);
            Paint(surface, Pattern);
            RECT area = c.area;
            DDBLTFX fx = FillWith(c.colour);
            ASSERT_EQ(surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
            EXPECT_TRUE(Shows(surface, [&c](int x, int y) {
                const bool inside =
                    x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
                return inside ? static_cast<std::uint16_t>(c.colour) : Pattern(x, y);
            }));
            DDSURFACEDESC lock = UnwrittenDesc();
            ASSERT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
            // Looks at the gaps between rows, five of them for six rows, and stops short of
            // whatever follows the last one.
            for (int y = 0; y + 1 < 6; ++y) {
                // The step of 10 is in pixels and lands 20 bytes into the row, just past its last
                // pixel. From there the gap is read as bytes, because the padding is counted in
                // bytes; with a padding of 0 there is nothing to read.
                const auto* gap = reinterpret_cast<const BYTE*>(RowOf(lock, y) + 10);
                for (std::ptrdiff_t i = 0; i < padding; ++i)
                    EXPECT_EQ(gap[i], 0) << "between rows " << y << " and " << y + 1;
            }
            surface->Unlock(nullptr);
            ReleaseEverything();
        }
    }
}

TEST_F(BltFastTest, CopiesWholeRowsWithAndWithoutPadding)
{
    struct Case {
        const char* name;
        bool sameSurface;
        DWORD y;
        RECT area;
        Picture after;
    };
    // All the areas span the full width of 6, so the copy can take them as one block when there is
    // no padding. The band takes rows 1 to 3 to rows 2 to 4. The last two overlap in one surface:
    // moving up two rows puts rows 2 to 4 on rows 0 to 2 and leaves rows 3 and 4 as they were.
    const Case cases[] = {
        {"a band to another surface",
         false,
         2,
         {0, 1, 6, 4},
         [](int x, int y) { return y >= 2 && y < 5 ? Pattern(x, y - 1) : std::uint16_t{0}; }},
        {"everything to another surface", false, 0, {0, 0, 6, 5}, Pattern},
        {"down a row", true, 1, {0, 0, 6, 4}, [](int x, int y) { return Pattern(x, y == 0 ? 0 : y - 1); }},
        {"up two rows", true, 0, {0, 2, 6, 5}, [](int x, int y) { return Pattern(x, y < 3 ? y + 2 : y); }},
    };
    for (const std::ptrdiff_t padding : {0, 6}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", padding " + std::to_string(padding));
            screen.SetRowPadding(padding);
            TakeDisplay();
            IDirectDrawSurface* source = MakeOffScreen(6, 5);
            // For the overlapping cases source and target are the same object. Otherwise the
            // target is a new surface, still zero, so rows outside the band must read as zero.
            IDirectDrawSurface* target = c.sameSurface ? source : MakeOffScreen(6, 5);
            Paint(source, Pattern);
            RECT area = c.area;
            ASSERT_EQ(target->BltFast(0, c.y, source, &area, DDBLTFAST_WAIT), DD_OK);
            // The expected picture does not mention the padding: both layouts have to give the
            // same pixels.
            EXPECT_TRUE(Shows(target, c.after));
            ReleaseEverything();
        }
    }
}

} // namespace
