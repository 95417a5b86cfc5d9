// 16-bit pixels in memory with spare pixels at the end of every row, as display memory pads its
// rows, all set to a value no test draws, so a write outside the picture or at the wrong pitch
// shows.
#pragma once

#include "platform/screen/pixel_view.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace test_support {

class PaddedPixels {
public:
    static constexpr std::uint16_t Untouched = 0x5A5A;

    PaddedPixels(int width, int height, platform::ScreenFormat format, int padding = 3,
                 std::uint16_t untouched = Untouched)
        : width_(width), height_(height), stride_(width + padding), format_(format),
          pixels_(static_cast<std::size_t>(stride_) * height, untouched), untouched_(untouched)
    {}

    platform::PixelView<std::uint16_t> View()
    {
        return {pixels_.data(), std::ptrdiff_t{stride_} * 2, width_, height_, format_};
    }
    platform::PixelView<const std::uint16_t> View() const
    {
        return {pixels_.data(), std::ptrdiff_t{stride_} * 2, width_, height_, format_};
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint16_t& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * stride_ + x]; }
    std::uint16_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * stride_ + x]; }

    // Every pixel, padding included, against what `expected` says of (x, y); padding must
    // stay untouched. Names the first pixel that differs.
    ::testing::AssertionResult Matches(const std::function<std::uint16_t(int, int)>& expected) const
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < stride_; ++x) {
                const std::uint16_t want = x < width_ ? expected(x, y) : untouched_;
                const std::uint16_t got = pixels_[static_cast<std::size_t>(y) * stride_ + x];
                if (got != want)
                    return ::testing::AssertionFailure()
                           << "first difference at (" << x << ", " << y << "): 0x" << std::hex << got
                           << " instead of 0x" << want;
            }
        return ::testing::AssertionSuccess();
    }

private:
    int width_;
    int height_;
    int stride_;
    platform::ScreenFormat format_;
    std::vector<std::uint16_t> pixels_;
    std::uint16_t untouched_;
};

} // namespace test_support
