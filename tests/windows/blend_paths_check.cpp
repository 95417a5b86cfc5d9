// Run under Wine by CI: every blend path the processor offers, as the Windows compiler built it,
// gives exactly BlendPixel's result. The Windows toolchain builds vector code differently
// (stack alignment above 16 bytes is not guaranteed there), so the Linux tests alone do not
// prove the Windows program blends right.
#include "render/blend/blend.h"
#include "render/blend/blend_paths.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Rows of odd lengths from odd and even starts, against the reference pixel by pixel.
bool RowsAreExact(const BlendPath& path, std::uint32_t mask, std::mt19937& random)
{
    std::vector<std::uint16_t> picture1(700), picture2(700), expected(700);
    for (int weight = 0; weight < 32; ++weight) {
        for (std::size_t start = 0; start < 3; ++start) {
            for (std::size_t count : {1u, 7u, 16u, 31u, 33u, 64u, 131u, 640u}) {
                for (std::size_t i = 0; i < picture1.size(); ++i) {
                    picture1[i] = static_cast<std::uint16_t>(random());
                    picture2[i] = static_cast<std::uint16_t>(random());
                    expected[i] = i >= start && i < start + count
                                      ? BlendPixel(picture1[i], picture2[i], weight, mask)
                                      : picture1[i];
                }
                // Byte offsets, so odd starts give the rows at odd addresses a lock can report.
                auto* destination = reinterpret_cast<unsigned char*>(picture1.data()) + 2 * start;
                const auto* source = reinterpret_cast<const unsigned char*>(picture2.data()) + 2 * start;
                path.Row(destination, source, count, weight, mask);
                if (std::memcmp(picture1.data(), expected.data(), 2 * expected.size()) != 0) {
                    std::printf("FAIL: %s differs at weight %d, start %zu, %zu pixels, mask %08X\n",
                                path.Name, weight, start, count, static_cast<unsigned>(mask));
                    return false;
                }
            }
        }
    }
    return true;
}

// A whole picture at odd pitches.
bool PictureIsExact(const BlendPath& path, std::uint32_t mask, std::mt19937& random)
{
    const std::ptrdiff_t destinationPitch = 1280 + 6;
    const std::ptrdiff_t sourcePitch = 1280 + 3;
    std::vector<unsigned char> destination(destinationPitch * 480), source(sourcePitch * 480);
    for (auto& byte : destination)
        byte = static_cast<unsigned char>(random());
    for (auto& byte : source)
        byte = static_cast<unsigned char>(random());
    std::vector<unsigned char> expected = destination;
    BlendImagesWith(path, destination.data(), destinationPitch, source.data(), sourcePitch, 17, mask);
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            std::uint16_t p1, p2;
            std::memcpy(&p1, &expected[row * destinationPitch + 2 * column], 2);
            std::memcpy(&p2, &source[row * sourcePitch + 2 * column], 2);
            const std::uint16_t blended = BlendPixel(p1, p2, 17, mask);
            std::memcpy(&expected[row * destinationPitch + 2 * column], &blended, 2);
        }
    }
    if (destination != expected) {
        std::printf("FAIL: %s differs on a whole picture at odd pitches, mask %08X\n", path.Name,
                    static_cast<unsigned>(mask));
        return false;
    }
    return true;
}

} // namespace

int main()
{
    std::mt19937 random(2024);
    int failures = 0;
    for (const BlendPath& path : BlendPaths()) {
        if (!path.Runnable) {
            std::printf("SKIP: %s is not offered by this processor\n", path.Name);
            continue;
        }
        bool exact = true;
        for (const std::uint32_t mask : {0x07E0F81Fu, 0x03E07C1Fu})
            exact = RowsAreExact(path, mask, random) && PictureIsExact(path, mask, random) && exact;
        if (exact)
            std::printf("PASS: the %s blend is exact in both layouts\n", path.Name);
        else
            ++failures;
    }
    std::printf("BlendImages runs %s\n", ActiveBlendPath().Name);
    return failures == 0 ? 0 : 1;
}
