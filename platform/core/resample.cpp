// The scaling filter. Each axis gets a table of taps: for every destination pixel, the source
// pixels it takes and their weights, in 1/65536ths that add up to exactly 65536. Shrinking, a
// destination pixel is the average of the source area it covers, edge pixels weighted by the
// fraction covered; enlarging, it is the bilinear blend of the two source pixels around its
// centre, clamped at the rectangle's edges; at 1:1 it is its one source pixel. Taps that fall
// outside the picture are left out, which makes those pixels black.
//
// Rows are filtered vertically into a row of 8.8 fixed-point channels, then horizontally into
// the destination. Weights summing to exactly one keep a flat colour flat and a 1:1 copy exact.

#include "platform/core/resample.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

constexpr std::int64_t One = 1 << 16;

struct Taps {
    std::vector<std::size_t> first; // taps of destination j: [first[j], first[j + 1])
    std::vector<std::int64_t> index; // picture coordinate
    std::vector<std::uint32_t> weight;
};

// Destination pixels 0..count-1 over source pixels start..start+length-1 of a picture axis of
// `limit` pixels. All arithmetic is in 64 bits: positions are scaled by `count` (source units)
// or `length` (destination units), both below 2^31.
Taps MakeTaps(std::int64_t start, std::int64_t length, std::int64_t limit, std::int64_t count)
{
    Taps taps;
    taps.first.reserve(static_cast<std::size_t>(count) + 1);
    auto add = [&](std::int64_t i, std::int64_t weight) {
        const std::int64_t at = start + i;
        if (weight > 0 && at >= 0 && at < limit) {
            taps.index.push_back(at);
            taps.weight.push_back(static_cast<std::uint32_t>(weight));
        }
    };
    // Source pixels of the rectangle that lie in the picture.
    const std::int64_t lowest = std::max<std::int64_t>(0, -start);
    const std::int64_t highest = std::min(length, limit - start) - 1;

    for (std::int64_t j = 0; j < count; ++j) {
        taps.first.push_back(taps.index.size());
        if (length >= count) {
            // Destination j covers [j*length, (j+1)*length) and source i covers
            // [i*count, (i+1)*count). Weights are differences of a rounded-down running
            // coverage, so they add up to One whatever is left out.
            const std::int64_t begin = j * length;
            const std::int64_t end = begin + length;
            auto covered = [&](std::int64_t position) { return (std::clamp(position, begin, end) - begin) * One / length; };
            const std::int64_t from = std::max(begin / count, lowest);
            const std::int64_t to = std::min((end - 1) / count, highest);
            for (std::int64_t i = from; i <= to; ++i) {
                add(i, covered((i + 1) * count) - covered(i * count));
            }
        } else {
            // The centre of destination j sits at source position ((2j+1)*length - count) / (2*count).
            const std::int64_t numerator = (2 * j + 1) * length - count;
            const std::int64_t denominator = 2 * count;
            std::int64_t i = 0;
            std::int64_t fraction = 0;
            if (numerator > 0) {
                i = numerator / denominator;
                fraction = (numerator % denominator) * One / denominator;
            }
            if (i >= length - 1) {
                i = length - 1;
                fraction = 0;
            }
            add(i, One - fraction);
            add(i + 1, fraction);
        }
    }
    taps.first.push_back(taps.index.size());
    return taps;
}

} // namespace

void ResamplePicture(const std::uint32_t* source, int sourceWidth, int sourceHeight,
                     std::ptrdiff_t sourceStride, PixelRect sourceRect,
                     std::uint32_t* destination, int destinationWidth, int destinationHeight,
                     std::ptrdiff_t destinationStride)
{
    if (destinationWidth <= 0 || destinationHeight <= 0 || sourceRect.width <= 0 || sourceRect.height <= 0) {
        return;
    }
    // The columns any tap reads: the rectangle cut to the picture. With none, every pixel is
    // black and no row is read.
    const std::int64_t left = std::max<std::int64_t>(sourceRect.x, 0);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t{sourceRect.x} + sourceRect.width, std::max(sourceWidth, 0));
    const std::size_t columns = right > left ? static_cast<std::size_t>(right - left) : 0;
    const Taps across = MakeTaps(sourceRect.x, sourceRect.width, std::max(sourceWidth, 0), destinationWidth);
    const Taps down = MakeTaps(sourceRect.y, sourceRect.height, columns > 0 ? std::max(sourceHeight, 0) : 0,
                               destinationHeight);
    std::vector<std::uint32_t> sums(columns * 3);
    std::vector<std::uint32_t> row(columns * 3);

    for (int y = 0; y < destinationHeight; ++y) {
        // Vertical pass: each channel times a weight below 2^17 stays below 2^24 in sum.
        std::fill(sums.begin(), sums.end(), 0u);
        for (std::size_t t = down.first[static_cast<std::size_t>(y)]; t < down.first[static_cast<std::size_t>(y) + 1]; ++t) {
            const std::uint32_t* in = source + down.index[t] * sourceStride + left;
            const std::uint32_t weight = down.weight[t];
            for (std::size_t x = 0; x < columns; ++x) {
                const std::uint32_t pixel = in[x];
                sums[3 * x] += (pixel >> 16 & 0xFF) * weight;
                sums[3 * x + 1] += (pixel >> 8 & 0xFF) * weight;
                sums[3 * x + 2] += (pixel & 0xFF) * weight;
            }
        }
        for (std::size_t k = 0; k < row.size(); ++k) {
            row[k] = (sums[k] + 0x80) >> 8;
        }

        // Horizontal pass: 8.8 channels times weights adding up to 2^16 stay below 2^32.
        std::uint32_t* out = destination + y * destinationStride;
        for (int x = 0; x < destinationWidth; ++x) {
            std::uint32_t red = 0x800000;
            std::uint32_t green = 0x800000;
            std::uint32_t blue = 0x800000;
            for (std::size_t t = across.first[static_cast<std::size_t>(x)]; t < across.first[static_cast<std::size_t>(x) + 1]; ++t) {
                const std::size_t k = 3 * static_cast<std::size_t>(across.index[t] - left);
                const std::uint32_t weight = across.weight[t];
                red += row[k] * weight;
                green += row[k + 1] * weight;
                blue += row[k + 2] * weight;
            }
            out[x] = (red >> 24) << 16 | (green >> 24) << 8 | (blue >> 24);
        }
    }
}

} // namespace platform
