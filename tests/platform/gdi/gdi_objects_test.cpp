// GDI handles: what each object reports, who may hold a bitmap, and how bad, stale and misused
// handles fail without harm.
#include "tests/platform/gdi/gdi_fixtures.h"

#include "platform/memory/memory_screen.h"
#include "tests/support/installed_screen.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gdi_test;
using platform::LiveBitmaps;
using platform::LiveDeviceContexts;

namespace {

using GdiObjects = GdiTest;

TEST_F(GdiObjects, DibSectionRecordDescribesBottomUp32BitRows)
{
    HBITMAP bitmap = MakeBitmap(3, 2, {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006});
    ASSERT_NE(bitmap, nullptr);

    BITMAP record;
    std::memset(&record, 0xCD, sizeof record);
    EXPECT_EQ(GetObjectA(bitmap, sizeof record, &record), int{sizeof(BITMAP)});
    EXPECT_EQ(record.bmType, 0);
    EXPECT_EQ(record.bmWidth, 3);
    EXPECT_EQ(record.bmHeight, 2);
    EXPECT_EQ(record.bmWidthBytes, 12);
    EXPECT_EQ(record.bmPlanes, 1);
    EXPECT_EQ(record.bmBitsPixel, 32);
    ASSERT_NE(record.bmBits, nullptr);
    // The bottom row comes first in memory.
    const auto* bits = static_cast<const std::uint32_t*>(record.bmBits);
    EXPECT_EQ(bits[0], 0x000004u);
    EXPECT_EQ(bits[5], 0x000003u);

    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiObjects, GetObjectGivesSizeForNoBufferAndNothingForTooSmallABuffer)
{
    HBITMAP bitmap = MakeBitmap(1, 1, {0});
    EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), int{sizeof(BITMAP)});

    BITMAP record;
    std::memset(&record, 0xCD, sizeof record);
    EXPECT_EQ(GetObjectA(bitmap, sizeof record - 1, &record), 0);
    EXPECT_EQ(GetObjectA(bitmap, -1, &record), 0);
    EXPECT_EQ(record.bmWidth, static_cast<LONG>(0xCDCDCDCD)) << "a failing call wrote the buffer";

    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiObjects, MemoryContextStartsWithOneMonochromePixel)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bitmap = MakeBitmap(2, 2, {0, 0, 0, 0});

    HGDIOBJ original = SelectObject(dc, bitmap);
    ASSERT_NE(original, nullptr);
    BITMAP record{};
    EXPECT_EQ(GetObjectA(original, sizeof record, &record), int{sizeof(BITMAP)});
    EXPECT_EQ(record.bmWidth, 1);
    EXPECT_EQ(record.bmHeight, 1);
    EXPECT_EQ(record.bmBitsPixel, 1);
    EXPECT_EQ(record.bmBits, nullptr);

    // Selecting the original back hands over the bitmap, which can then go.
    EXPECT_EQ(SelectObject(dc, original), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiObjects, BitmapIsSelectedIntoOneContextAtATime)
{
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = MakeBitmap(1, 1, {0});

    ASSERT_NE(SelectObject(first, bitmap), nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    // Selecting it again where it already is changes nothing.
    EXPECT_EQ(SelectObject(first, bitmap), bitmap);

    // Once its context is gone the bitmap is free again.
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiObjects, SelectedBitmapCannotBeDeleted)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = MakeBitmap(1, 1, {0x123456});
    SelectObject(dc, bitmap);

    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(LiveBitmaps(), 1u);
    EXPECT_EQ(BitmapPixels(bitmap), std::vector<std::uint32_t>{0x123456}) << "refused, but harmed";

    // Deleting the context with the bitmap still selected lets the bitmap go afterwards.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiObjects, StockObjectsOutliveDeleteObject)
{
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    ASSERT_NE(black, nullptr);
    ASSERT_NE(white, nullptr);
    EXPECT_NE(black, white);
    EXPECT_EQ(GetStockObject(99), nullptr);

    EXPECT_TRUE(DeleteObject(black));
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), black);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, black), white) << "a context starts with the white brush";
    EXPECT_EQ(SelectObject(dc, white), black);
    EXPECT_TRUE(DeleteDC(dc));

    // The default bitmap is shared by every new context and survives being deleted too.
    HDC other = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = MakeBitmap(1, 1, {0});
    HGDIOBJ original = SelectObject(other, bitmap);
    EXPECT_TRUE(DeleteObject(original));
    EXPECT_EQ(SelectObject(other, original), bitmap);
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteObject(bitmap));
}

// Handles that name no live object of the right kind, each tried on every call.
TEST_F(GdiObjects, BadAndStaleHandlesFailCleanly)
{
    HDC deletedDc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(deletedDc));
    HBITMAP deletedBitmap = MakeBitmap(1, 1, {0});
    ASSERT_TRUE(DeleteObject(deletedBitmap));
    // New objects take the freed slots; the old handles must not reach them.
    HDC liveDc = CreateCompatibleDC(nullptr);
    HBITMAP liveBitmap = MakeBitmap(1, 1, {0x00FF00});
    ASSERT_NE(liveDc, deletedDc);
    ASSERT_NE(liveBitmap, deletedBitmap);

    const HDC badDcs[] = {nullptr, deletedDc, reinterpret_cast<HDC>(0x12345678),
                          reinterpret_cast<HDC>(liveBitmap)};
    for (HDC dc : badDcs) {
        SCOPED_TRACE(dc);
        EXPECT_FALSE(DeleteDC(dc));
        EXPECT_EQ(SelectObject(dc, liveBitmap), nullptr);
        if (dc) { // no reference context is a good one
            EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
        }
        EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
        EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), CLR_INVALID);
        EXPECT_FALSE(TextOutA(dc, 0, 0, "x", 1));
        EXPECT_FALSE(StretchBlt(dc, 0, 0, 1, 1, liveDc, 0, 0, 1, 1, SRCCOPY));
        EXPECT_FALSE(StretchBlt(liveDc, 0, 0, 1, 1, dc, 0, 0, 1, 1, SRCCOPY));
        EXPECT_FALSE(platform::DeleteSurfaceDC(dc));
    }
    const HGDIOBJ badBitmaps[] = {nullptr, deletedBitmap, reinterpret_cast<HGDIOBJ>(0x7FFF0001), liveDc};
    for (HGDIOBJ object : badBitmaps) {
        SCOPED_TRACE(object);
        BITMAP record{};
        EXPECT_EQ(GetObjectA(object, sizeof record, &record), 0);
        EXPECT_EQ(GetObjectA(object, 0, nullptr), 0);
        EXPECT_FALSE(DeleteObject(object));
        EXPECT_EQ(SelectObject(liveDc, object), nullptr);
    }

    // The live objects were left as they were.
    EXPECT_EQ(BitmapPixels(liveBitmap), std::vector<std::uint32_t>{0x00FF00});
    EXPECT_NE(SelectObject(liveDc, liveBitmap), nullptr);
    EXPECT_EQ(LiveDeviceContexts(), 1u);
    EXPECT_TRUE(DeleteDC(liveDc));
    EXPECT_TRUE(DeleteObject(liveBitmap));
}

TEST_F(GdiObjects, MemoryContextIsNotMadeWhenTheScreenFailsIt)
{
    platform::MemoryScreen screen;
    const test_support::InstalledScreen installed(&screen);
    screen.AddFault({platform::Operation::CreateCompatibleDC, E_FAIL});

    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    EXPECT_EQ(LiveDeviceContexts(), 0u);
    ASSERT_EQ(screen.Operations().size(), 1u);
    EXPECT_EQ(screen.Operations()[0].operation, platform::Operation::CreateCompatibleDC);

    HDC dc = CreateCompatibleDC(nullptr); // the fault was for one call
    EXPECT_NE(dc, nullptr);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiObjects, SurfaceContextBelongsToItsSurface)
{
    TestSurface surface(4, 4, Rgb565);
    HDC dc = platform::CreateSurfaceDC(surface.Target());
    ASSERT_NE(dc, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = MakeBitmap(1, 1, {0});

    // Its pixels are the surface's: no bitmap goes in, and only the surface's owner ends it.
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(platform::DeleteSurfaceDC(memory));
    EXPECT_EQ(LiveDeviceContexts(), 2u);

    EXPECT_TRUE(platform::DeleteSurfaceDC(dc));
    EXPECT_FALSE(platform::DeleteSurfaceDC(dc));
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", 1));
    EXPECT_TRUE(surface.Matches([](int, int) { return TestSurface::Untouched; }));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiObjects, SurfaceContextNeedsPixelsToDrawOn)
{
    std::uint16_t pixels[16] = {};
    const platform::PixelView<std::uint16_t> bad[] = {
        {nullptr, 8, 4, 4, Rgb565}, // no pixels
        {pixels, 8, 0, 4, Rgb565},  // no width
        {pixels, 8, 4, 0, Rgb565},  // no height
        {pixels, 6, 4, 4, Rgb565},  // rows overlap
    };
    for (const platform::PixelView<std::uint16_t>& target : bad)
        EXPECT_EQ(platform::CreateSurfaceDC(target), nullptr);
    EXPECT_EQ(LiveDeviceContexts(), 0u);
}

} // namespace
