// The blend kernel's instruction-set paths, one per processor generation, all giving exactly
// BlendPixel's result. BlendImages runs the best one the processor offers; tests and benchmarks
// reach every path through this table to check and time each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Blends `count` pixels of the source (picture 2) into the destination (picture 1) in place.
// The pointers need no alignment: rows start wherever a lock's pitch puts them.
using BlendRowFunction = void (*)(void* destination, const void* source, std::size_t count, int weight,
                                  std::uint32_t channelMask);

struct BlendPath {
    const char* Name;     // "AVX-512BW", "AVX2", "SSE2", "SIMD128", "plain"
    bool Runnable;        // built for this processor family and offered by this processor
    BlendRowFunction Row; // null when this build does not carry the path
};

// Every path, best first; the last, the plain loop, runs on any processor.
std::span<const BlendPath> BlendPaths();

// The first runnable path, chosen once: the one BlendImages uses unless told otherwise.
const BlendPath& BestBlendPath();

// The path BlendImages runs: the best one, or the one last chosen with SelectBlendPath.
const BlendPath& ActiveBlendPath();

// For benchmarks that time the whole frame on each path: makes BlendImages run the runnable
// path of that name from now on. False, with nothing changed, when no runnable path has it.
bool SelectBlendPath(std::string_view name);

// BlendImages on the given path, which must be runnable: 640 x 480 pixels, rows taken at each
// side's pitch in bytes.
void BlendImagesWith(const BlendPath& path, void* destination, std::ptrdiff_t destinationPitch,
                     const void* source, std::ptrdiff_t sourcePitch, int weight, std::uint32_t channelMask);
