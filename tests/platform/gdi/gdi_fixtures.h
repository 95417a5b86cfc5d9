// Small pictures, padded 16-bit surfaces and BMP files for the GDI tests, and a fixture that
// checks every test gives back each device context and bitmap it made.
#pragma once

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/gdi_targets.h"
#include "platform/screen/pixel_layout.h"
#include "tests/support/bmp_file.h"
#include "tests/support/live_objects.h"
#include "tests/support/padded_pixels.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace gdi_test {

using platform::Rgb555;
using platform::Rgb565;

// A surface's pixels, padded, with its spare pixels set to TestSurface::Untouched.
class TestSurface : public test_support::PaddedPixels {
public:
    TestSurface(int width, int height, platform::ScreenFormat format) : PaddedPixels(width, height, format) {}
    platform::PixelView<std::uint16_t> Target() { return View(); }
};

// A DIB section of 0x00RRGGBB pixels given top row first.
inline HBITMAP MakeBitmap(int width, int height, std::vector<std::uint32_t> pixels)
{
    return platform::CreateDibSection({width, height, std::move(pixels)});
}

// A 24-bit bottom-up BMP file of 0x00RRGGBB pixels given top row first.
inline std::vector<std::uint8_t> BmpFile(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    return test_support::BmpBytes(width, height, [&](int x, int y) {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
        return test_support::Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                 static_cast<std::uint8_t>(p)};
    });
}

// The 0x00RRGGBB pixels of a DIB section, top row first, read through GetObjectA's bmBits.
inline std::vector<std::uint32_t> BitmapPixels(HBITMAP bitmap)
{
    BITMAP record{};
    if (GetObjectA(bitmap, sizeof record, &record) != sizeof record || record.bmBitsPixel != 32)
        return {};
    std::vector<std::uint32_t> pixels;
    const auto* bits = static_cast<const std::uint32_t*>(record.bmBits);
    for (int y = record.bmHeight - 1; y >= 0; --y)
        for (int x = 0; x < record.bmWidth; ++x)
            pixels.push_back(bits[static_cast<std::size_t>(y) * record.bmWidth + x]);
    return pixels;
}

// 0x00RRGGBB in 5-6-5, keeping each channel's top bits: the oracle where conversion is not
// what a test is about.
constexpr std::uint16_t To565(std::uint32_t rgb)
{
    return static_cast<std::uint16_t>(platform::PixelPacker(Rgb565)(rgb));
}

// A memory context holding a DIB section of the given pixels, both deleted at the end.
class SourceContext {
public:
    SourceContext(int width, int height, std::vector<std::uint32_t> pixels)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(MakeBitmap(width, height, std::move(pixels)))
    {
        EXPECT_NE(SelectObject(dc_, bitmap_), nullptr);
    }
    ~SourceContext()
    {
        EXPECT_TRUE(DeleteDC(dc_));
        EXPECT_TRUE(DeleteObject(bitmap_));
    }
    SourceContext(const SourceContext&) = delete;
    SourceContext& operator=(const SourceContext&) = delete;

    HDC Dc() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
};

// A device context on a test surface, handed back at the end.
class SurfaceContext {
public:
    explicit SurfaceContext(TestSurface& surface) : dc_(platform::CreateSurfaceDC(surface.Target()))
    {
        EXPECT_NE(dc_, nullptr);
    }
    ~SurfaceContext() { EXPECT_TRUE(platform::DeleteSurfaceDC(dc_)); }
    SurfaceContext(const SurfaceContext&) = delete;
    SurfaceContext& operator=(const SurfaceContext&) = delete;

    HDC Dc() const { return dc_; }

private:
    HDC dc_;
};

// Every test must give back each device context and bitmap it made.
class GdiTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(test_support::NothingAlive()); }
};

} // namespace gdi_test
