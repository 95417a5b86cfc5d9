// lumiblend-web-blend-bench: the blend kernel as the web build compiles it, run under node.
// Every path the build carries is first checked against BlendPixel, pixel for pixel, over every
// weight, both layouts, rows starting at every byte offset and every tail length; then the
// milliseconds each path takes to blend a whole 640x480 picture, and its speed beside the
// plain loop's, measured side by side in one run.
//
//   node --no-experimental-fetch lumiblend-web-blend-bench.js [FRAMES]
#include "render/blend/blend.h"
#include "render/blend/blend_paths.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t Masks[] = {ChannelMask565, ChannelMask555};

std::vector<std::uint16_t> Pixels(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint16_t> pixels(count);
    for (std::uint16_t& pixel : pixels) {
        seed = seed * 1664525u + 1013904223u;
        pixel = static_cast<std::uint16_t>(seed >> 16);
    }
    return pixels;
}

// The path's rows against BlendPixel; false, naming the first difference, when they differ.
bool Exact(const BlendPath& path)
{
    constexpr std::size_t Longest = 97;
    const std::vector<std::uint16_t> first = Pixels(Longest, 1), second = Pixels(Longest, 2);
    for (const std::uint32_t mask : Masks) {
        for (int weight = 0; weight < 32; ++weight) {
            for (std::size_t offset = 0; offset < 4; ++offset) {
                for (std::size_t count = 0; count <= Longest; ++count) {
                    // Bytes around the row stay as they were: nothing beyond it is written.
                    unsigned char destination[2 * Longest + 8];
                    unsigned char source[2 * Longest + 8];
                    std::memset(destination, 0xA5, sizeof destination);
                    std::memcpy(destination + offset, first.data(), 2 * count);
                    std::memcpy(source + offset, second.data(), 2 * count);
                    path.Row(destination + offset, source + offset, count, weight, mask);
                    for (std::size_t i = 0; i < sizeof destination; ++i) {
                        std::uint8_t expected = 0xA5;
                        if (i >= offset && i < offset + 2 * count) {
                            const std::size_t pixel = (i - offset) / 2;
                            const std::uint16_t blended =
                                BlendPixel(first[pixel], second[pixel], weight, mask);
                            expected =
                                static_cast<std::uint8_t>((i - offset) % 2 == 0 ? blended : blended >> 8);
                        }
                        if (destination[i] != expected) {
                            std::printf(
                                "FAIL: %s differs from BlendPixel: mask 0x%08X, weight %d, offset %zu, "
                                "%zu pixels, byte %zu\n",
                                path.Name, static_cast<unsigned>(mask), weight, offset, count, i);
                            return false;
                        }
                    }
                }
            }
        }
    }
    return true;
}

double MillisecondsPerFrame(const BlendPath& path, int frames)
{
    constexpr std::size_t Count = std::size_t{BlendWidth} * BlendHeight;
    std::vector<std::uint16_t> destination = Pixels(Count, 3);
    const std::vector<std::uint16_t> source = Pixels(Count, 4);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        BlendImagesWith(path, destination.data(), BlendWidth * 2, source.data(), BlendWidth * 2, frame % 32,
                        ChannelMask565);
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    // The result is looked at, so that no compiler drops the work.
    if (destination[Count / 2] == 0x1234 && destination[1] == 0x4321) {
        std::puts("");
    }
    return elapsed.count() / frames;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    if (frames <= 0) {
        std::fputs("usage: lumiblend-web-blend-bench [FRAMES > 0]\n", stderr);
        return 2;
    }
    bool exact = true;
    for (const BlendPath& path : BlendPaths()) {
        if (path.Runnable) {
            const bool same = Exact(path);
            exact = exact && same;
            if (same) {
                std::printf("PASS: %s gives BlendPixel's result exactly\n", path.Name);
            }
        }
    }
    if (!exact) {
        return 1;
    }
    std::printf("the program blends on %s\n", BestBlendPath().Name);
    const double plain = MillisecondsPerFrame(BlendPaths().back(), frames);
    for (const BlendPath& path : BlendPaths()) {
        if (path.Runnable) {
            const double milliseconds = MillisecondsPerFrame(path, frames);
            std::printf("%-8s %.3f ms a 640x480 blend, %.2fx the plain loop's speed\n", path.Name,
                        milliseconds, plain / milliseconds);
        }
    }
    return 0;
}
