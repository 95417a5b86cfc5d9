// The scaler's instruction-set paths, one per processor generation, all giving exactly the
// plain loop's pixels. The scaler runs the best one the processor offers; tests and benchmarks
// reach every path through this table to check and time each one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Scales one row of window pixels across: output pixel x is `wide[first[x]]` and
// `wide[second[x]]` blended with `weight[x]` (the weight in each byte), for `count` pixels.
using ScaleAcrossFunction = void (*)(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                                     const std::int32_t* second, const std::uint32_t* weight, int count);

// Blends two rows of window pixels, `weight` (the weight in each byte) of the lower one.
using BlendDownFunction = void (*)(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                                   std::uint32_t weight, int count);

// How each channel of a 16-bit picture pixel becomes its byte of a window pixel, in a form
// vector lanes compute without a table: the field raised to the top of 16 bits and masked, the
// high half of its product with `factor` is the field widened to 8 bits by repeating its top
// bits (for a field of b bits, b from 1 to 16, the factor is the b-bit repetition that fills 8
// bits, shifted so that the product lands there), then moved to the channel's byte.
struct ChannelWidening {
    int raise = 0;
    std::uint16_t fieldMask = 0; // the field's bits once raised; 0 for a layout without it
    std::uint16_t factor = 0;
    int windowShift = 0;
};

struct PixelWidening {
    ChannelWidening channels[3];
    std::uint32_t spareByte = 0; // the window pixel's fourth byte, all ones
};

// Widens `width` picture pixels and lays them out for picking: pixel x's window pixel at 2x and
// its even blend with pixel x + 1 at 2x + 1 (with itself, for the last pixel). `wide` is room
// for width + 1 window pixels, the row widened on the way.
using ExpandRowFunction = void (*)(std::uint32_t* expanded, std::uint32_t* wide, const std::uint16_t* source,
                                   int width, const PixelWidening& widening);

// Which expanded pixel each output pixel of a row is, twice over: each pixel's index, rising
// along the row; and for each run of PickRun output pixels, the first of the 2 * PickRun
// expanded pixels they all lie in (a multiple of PickRun, so the run's loads are whole cache
// lines; -1 where the run spreads wider) with each pixel's place among those.
constexpr int PickRun = 16;
struct PickPlan {
    std::vector<std::int32_t> index;
    std::vector<std::int32_t> runStart;
    std::vector<std::uint8_t> runPlaces;
};

// out[x] = from[plan.index[x]] for `count` pixels; `from` starts on a cache line and has
// PickSparePixels readable pixels past the highest index.
using PickRowFunction = void (*)(std::uint32_t* out, const std::uint32_t* from, const PickPlan& plan,
                                 int count);
constexpr int PickSparePixels = 2 * PickRun;

struct ScalePath {
    const char* Name;                // "AVX-512BW", "AVX2", "SSE2", "plain"
    bool Runnable;                   // built for this processor family and offered by this processor
    ScaleAcrossFunction ScaleAcross; // null when this build does not carry the path
    BlendDownFunction BlendDown;
    // Where every blend is even or none (blocks of a whole factor), each output row is picked
    // from an expanded row. Null on the plain path, which keeps to the rows above and is what
    // every other path is checked against, and on SSE2, which cannot pick lanes by index and
    // does better by the rows above.
    ExpandRowFunction ExpandRow;
    PickRowFunction PickRow;
};

// Every path, best first; the last, the plain loop, runs on any processor.
std::span<const ScalePath> ScalePaths();

// The first runnable path, chosen once.
const ScalePath& BestScalePath();
