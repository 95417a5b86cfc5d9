// The scaling filter. Each axis gets a table of taps: for every destination pixel, the source
// pixels it takes and their weights, in 1/65536ths that add up to exactly 65536. Shrinking, a
// destination pixel is the average of the source area it covers, edge pixels weighted by the
// fraction covered; enlarging, it is the bilinear blend of the two source pixels around its
// centre, clamped at the rectangle's edges. Taps that fall outside the picture are left out,
// which makes those pixels black. At 1:1 on both axes the rectangle is copied.
//
// Each source row is filtered across into 8.8 fixed-point channels, then rows are combined
// down into the destination. Weights summing to exactly one keep a flat colour flat.

#include "platform/bmp/resample.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace {

constexpr std::int64_t One = 1 << 16;

// Red and blue travel in one 64-bit word, blue at bit 0 and red at bit 32, green on its own.
// A channel times weights adding up to One stays below 2^32, so the two never meet.
constexpr std::uint64_t RedBlue(std::uint32_t pixel)
{
    return (pixel & 0xFF) | std::uint64_t{pixel & 0xFF0000} << 16;
}

constexpr std::uint32_t Green(std::uint32_t pixel)
{
    return pixel >> 8 & 0xFF;
}

struct Tap {
    std::uint32_t at; // from the first source pixel the axis reads
    std::uint32_t weight;
};

struct Axis {
    std::int64_t first = 0;         // the first picture row or column any tap reads
    std::size_t read = 0;           // how many are read from there
    std::vector<std::size_t> begin; // the taps of destination j: [begin[j], begin[j + 1])
    std::vector<Tap> taps;
};

// Destination pixels 0..count-1 over source pixels start..start+length-1 of a picture axis of
// `limit` pixels. All arithmetic is in 64 bits: positions are scaled by `count` (source units)
// or `length` (destination units), both below 2^31.
Axis MakeAxis(std::int64_t start, std::int64_t length, std::int64_t limit, std::int64_t count)
{
    // The pixels of the rectangle that lie in the picture; no others are read.
    const std::int64_t lowest = std::max<std::int64_t>(0, -start);
    const std::int64_t highest = std::min(length, limit - start) - 1;
    Axis axis;
    axis.first = start + lowest;
    axis.read = highest >= lowest ? static_cast<std::size_t>(highest - lowest + 1) : 0;
    axis.begin.reserve(static_cast<std::size_t>(count) + 1);
    auto add = [&](std::int64_t i, std::int64_t weight) {
        if (weight > 0 && i >= lowest && i <= highest) {
            axis.taps.push_back({static_cast<std::uint32_t>(i - lowest), static_cast<std::uint32_t>(weight)});
        }
    };

    for (std::int64_t j = 0; j < count; ++j) {
        axis.begin.push_back(axis.taps.size());
        if (length >= count) {
            // Destination j covers [j*length, (j+1)*length) and source i covers
            // [i*count, (i+1)*count). Weights are differences of a rounded-down running
            // coverage, so they add up to One whatever is left out.
            const std::int64_t begin = j * length;
            const std::int64_t end = begin + length;
            auto covered = [&](std::int64_t position) {
                return (std::clamp(position, begin, end) - begin) * One / length;
            };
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
    axis.begin.push_back(axis.taps.size());
    return axis;
}

// 1:1 on both axes: each row of the rectangle as it is, black beyond the picture. The top
// byte is cleared, as the filter clears it.
void CopyRect(const std::uint32_t* source, int sourceWidth, int sourceHeight, std::ptrdiff_t sourceStride,
              PixelRect rect, std::uint32_t* destination, std::ptrdiff_t destinationStride)
{
    const std::int64_t left = std::clamp<std::int64_t>(-std::int64_t{rect.x}, 0, rect.width);
    const std::int64_t right = std::clamp<std::int64_t>(std::int64_t{sourceWidth} - rect.x, left, rect.width);
    for (std::int64_t y = 0; y < rect.height; ++y) {
        std::uint32_t* out = destination + y * destinationStride;
        const std::int64_t row = rect.y + y;
        if (row < 0 || row >= sourceHeight) {
            std::fill(out, out + rect.width, 0u);
            continue;
        }
        const std::uint32_t* in = source + row * sourceStride + (rect.x + left);
        std::fill(out, out + left, 0u);
        std::transform(in, in + (right - left), out + left,
                       [](std::uint32_t pixel) { return pixel & 0xFFFFFF; });
        std::fill(out + right, out + rect.width, 0u);
    }
}

// One source row filtered across: 8.8 fixed-point channels for each destination column.
struct FilteredRow {
    std::int64_t row = -1;
    std::vector<std::uint64_t> redBlue;
    std::vector<std::uint32_t> green;
};

void FilterAcross(const std::uint32_t* in, const Axis& across, FilteredRow& out)
{
    const std::size_t width = across.begin.size() - 1;
    out.redBlue.resize(width);
    out.green.resize(width);
    for (std::size_t x = 0; x < width; ++x) {
        std::uint64_t redBlue = 0;
        std::uint32_t green = 0;
        for (std::size_t t = across.begin[x]; t < across.begin[x + 1]; ++t) {
            const Tap tap = across.taps[t];
            redBlue += RedBlue(in[tap.at]) * tap.weight;
            green += Green(in[tap.at]) * tap.weight;
        }
        // Down to 8.8, so the pass down stays within 32 bits per channel.
        out.redBlue[x] = (redBlue + 0x0000008000000080u) >> 8 & 0x0000FFFF0000FFFFu;
        out.green[x] = (green + 0x80) >> 8;
    }
}

} // namespace

void ResamplePicture(const std::uint32_t* source, int sourceWidth, int sourceHeight,
                     std::ptrdiff_t sourceStride, PixelRect sourceRect, std::uint32_t* destination,
                     int destinationWidth, int destinationHeight, std::ptrdiff_t destinationStride)
{
    if (destinationWidth <= 0 || destinationHeight <= 0 || sourceRect.width <= 0 || sourceRect.height <= 0) {
        return;
    }
    if (sourceRect.width == destinationWidth && sourceRect.height == destinationHeight) {
        CopyRect(source, sourceWidth, sourceHeight, sourceStride, sourceRect, destination, destinationStride);
        return;
    }
    const Axis across = MakeAxis(sourceRect.x, sourceRect.width, std::max(sourceWidth, 0), destinationWidth);
    // With no column of the picture in the rectangle, every pixel is black and no row is read.
    const Axis down = MakeAxis(sourceRect.y, sourceRect.height,
                               across.read > 0 ? std::max(sourceHeight, 0) : 0, destinationHeight);
    // Rows are filtered across once each and kept in two slots by the parity of their number:
    // consecutive destination rows share at most their boundary row when shrinking, and a
    // pair of neighbours when enlarging, so each row is filtered once.
    FilteredRow filtered[2];
    const std::size_t width = static_cast<std::size_t>(destinationWidth);
    std::vector<std::uint64_t> sumRedBlue(width);
    std::vector<std::uint32_t> sumGreen(width);

    for (int y = 0; y < destinationHeight; ++y) {
        std::fill(sumRedBlue.begin(), sumRedBlue.end(), 0x0080000000800000u); // a half in each, to round
        std::fill(sumGreen.begin(), sumGreen.end(), 0x800000u);
        for (std::size_t t = down.begin[static_cast<std::size_t>(y)];
             t < down.begin[static_cast<std::size_t>(y) + 1]; ++t) {
            const std::int64_t row = down.first + down.taps[t].at;
            FilteredRow& slot = filtered[row & 1];
            if (slot.row != row) {
                FilterAcross(source + row * sourceStride + across.first, across, slot);
                slot.row = row;
            }
            const std::uint32_t weight = down.taps[t].weight;
            for (std::size_t x = 0; x < width; ++x) {
                sumRedBlue[x] += slot.redBlue[x] * weight;
                sumGreen[x] += slot.green[x] * weight;
            }
        }
        std::uint32_t* out = destination + y * destinationStride;
        for (std::size_t x = 0; x < width; ++x) {
            out[x] = static_cast<std::uint32_t>(sumRedBlue[x] >> 56 << 16 | (sumRedBlue[x] >> 24 & 0xFF)) |
                     (sumGreen[x] >> 24) << 8;
        }
    }
}

namespace {

// One result kept: the call's sizes and rectangle, the picture's pixels the rectangle covers
// (the only ones the filter reads), row after row, and the destination's pixels.
struct KeptResult {
    int sourceWidth = 0;
    int sourceHeight = 0;
    PixelRect rect;
    int destinationWidth = 0;
    int destinationHeight = 0;
    std::vector<std::uint32_t> covered;
    std::vector<std::uint32_t> result;
};

// The program has two pictures; a third result pushes out the one used longest ago. A result is
// kept only while what it holds, read and written pixels together, stays within KeptPixels, so
// the whole stays within 2 * 4 MB.
constexpr std::size_t KeptResults = 2;
constexpr std::uint64_t KeptPixels = std::uint64_t{1} << 20;

struct ResultMemory {
    std::mutex lock;
    std::vector<KeptResult> results; // the one used last first
};

ResultMemory& Memory()
{
    static ResultMemory memory;
    return memory;
}

// The rectangle's part that lies in the picture, as column and row spans; empty when none does.
struct CoveredSpans {
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t top = 0;
    std::int64_t bottom = 0;

    std::uint64_t Pixels() const { return static_cast<std::uint64_t>((right - left) * (bottom - top)); }
};

CoveredSpans Covered(int sourceWidth, int sourceHeight, PixelRect rect)
{
    CoveredSpans spans;
    spans.left = std::max<std::int64_t>(rect.x, 0);
    spans.right =
        std::max(spans.left, std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, sourceWidth));
    spans.top = std::max<std::int64_t>(rect.y, 0);
    spans.bottom =
        std::max(spans.top, std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, sourceHeight));
    if (spans.right == spans.left || spans.bottom == spans.top)
        return {};
    return spans;
}

bool SameCall(const KeptResult& kept, int sourceWidth, int sourceHeight, PixelRect rect, int destinationWidth,
              int destinationHeight)
{
    return kept.sourceWidth == sourceWidth && kept.sourceHeight == sourceHeight && kept.rect.x == rect.x &&
           kept.rect.y == rect.y && kept.rect.width == rect.width && kept.rect.height == rect.height &&
           kept.destinationWidth == destinationWidth && kept.destinationHeight == destinationHeight;
}

bool SamePixels(const std::vector<std::uint32_t>& covered, const std::uint32_t* source, std::ptrdiff_t stride,
                const CoveredSpans& spans)
{
    const auto width = static_cast<std::size_t>(spans.right - spans.left);
    const std::uint32_t* kept = covered.data();
    for (std::int64_t row = spans.top; row < spans.bottom; ++row, kept += width) {
        if (std::memcmp(kept, source + row * stride + spans.left, width * sizeof(std::uint32_t)) != 0)
            return false;
    }
    return true;
}

} // namespace

void ResamplePictureRemembering(const std::uint32_t* source, int sourceWidth, int sourceHeight,
                                std::ptrdiff_t sourceStride, PixelRect sourceRect, std::uint32_t* destination,
                                int destinationWidth, int destinationHeight, std::ptrdiff_t destinationStride)
{
    const CoveredSpans spans = Covered(sourceWidth, sourceHeight, sourceRect);
    const bool copied = sourceRect.width == destinationWidth && sourceRect.height == destinationHeight;
    // A copy at 1:1 costs no more than a comparison, and nothing is written for a size that is not
    // positive.
    if (copied || destinationWidth <= 0 || destinationHeight <= 0 || sourceRect.width <= 0 ||
        sourceRect.height <= 0 ||
        spans.Pixels() + std::uint64_t{static_cast<unsigned>(destinationWidth)} *
                             static_cast<unsigned>(destinationHeight) >
            KeptPixels) {
        ResamplePicture(source, sourceWidth, sourceHeight, sourceStride, sourceRect, destination,
                        destinationWidth, destinationHeight, destinationStride);
        return;
    }

    ResultMemory& memory = Memory();
    const std::lock_guard<std::mutex> held(memory.lock);
    std::vector<KeptResult>& results = memory.results;
    for (auto kept = results.begin(); kept != results.end(); ++kept) {
        if (SameCall(*kept, sourceWidth, sourceHeight, sourceRect, destinationWidth, destinationHeight) &&
            SamePixels(kept->covered, source, sourceStride, spans)) {
            for (int y = 0; y < destinationHeight; ++y)
                std::copy_n(kept->result.data() + std::ptrdiff_t{y} * destinationWidth, destinationWidth,
                            destination + y * destinationStride);
            std::rotate(results.begin(), kept, kept + 1);
            return;
        }
    }

    ResamplePicture(source, sourceWidth, sourceHeight, sourceStride, sourceRect, destination,
                    destinationWidth, destinationHeight, destinationStride);
    // The result used longest ago makes room, its buffers taken over as they are: no memory is
    // handed back and asked for again at every miss.
    if (results.size() < KeptResults)
        results.emplace_back();
    std::rotate(results.begin(), results.end() - 1, results.end());
    KeptResult& kept = results.front();
    kept.sourceWidth = sourceWidth;
    kept.sourceHeight = sourceHeight;
    kept.rect = sourceRect;
    kept.destinationWidth = destinationWidth;
    kept.destinationHeight = destinationHeight;
    kept.covered.clear();
    for (std::int64_t row = spans.top; row < spans.bottom; ++row) {
        const std::uint32_t* pixels = source + row * sourceStride + spans.left;
        kept.covered.insert(kept.covered.end(), pixels, pixels + (spans.right - spans.left));
    }
    kept.result.clear();
    for (int y = 0; y < destinationHeight; ++y) {
        const std::uint32_t* pixels = destination + y * destinationStride;
        kept.result.insert(kept.result.end(), pixels, pixels + destinationWidth);
    }
}

} // namespace platform
