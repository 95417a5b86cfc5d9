// The scaler's instruction-set paths, one per processor generation, all giving exactly the
// plain loop's pixels. The scaler runs the best one the processor offers; tests and benchmarks
// reach every path through this table to check and time each one.
#pragma once

#include <cstdint>
#include <span>

// Scales one row of window pixels across: output pixel x is `wide[first[x]]` and
// `wide[second[x]]` blended with `weight[x]` (the weight in each byte), for `count` pixels.
using ScaleAcrossFunction = void (*)(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                                     const std::int32_t* second, const std::uint32_t* weight, int count);

// Blends two rows of window pixels, `weight` (the weight in each byte) of the lower one.
using BlendDownFunction = void (*)(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                                   std::uint32_t weight, int count);

struct ScalePath {
    const char* Name;                // "AVX-512BW", "AVX2", "SSE2", "plain"
    bool Runnable;                   // built for this processor family and offered by this processor
    ScaleAcrossFunction ScaleAcross; // null when this build does not carry the path
    BlendDownFunction BlendDown;
};

// Every path, best first; the last, the plain loop, runs on any processor.
std::span<const ScalePath> ScalePaths();

// The first runnable path, chosen once.
const ScalePath& BestScalePath();
