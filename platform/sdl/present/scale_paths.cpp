#include "platform/sdl/present/scale_paths.h"

#include "platform/sdl/present/scale_rows.h"

#include <algorithm>
#include <array>

namespace {

using PathTable = std::array<ScalePath, 4>;

PathTable FindPaths()
{
#ifdef LUMIBLEND_PRESENT_X86_64
    // The table may first be asked for by a static constructor, before the runtime has read
    // the processor's features on its own.
    __builtin_cpu_init();
    // The runtime reports AVX2 and AVX-512 only when the system also saves their registers.
    const bool avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return {{
        {"AVX-512BW", avx512bw, ScaleAcrossAvx512, BlendDownAvx512},
        {"AVX2", __builtin_cpu_supports("avx2") != 0, ScaleAcrossAvx2, BlendDownAvx2},
        {"SSE2", __builtin_cpu_supports("sse2") != 0, ScaleAcrossSse2, BlendDownSse2},
        {"plain", true, ScaleAcrossPlain, BlendDownPlain},
    }};
#else
    return {{
        {"AVX-512BW", false, nullptr, nullptr},
        {"AVX2", false, nullptr, nullptr},
        {"SSE2", false, nullptr, nullptr},
        {"plain", true, ScaleAcrossPlain, BlendDownPlain},
    }};
#endif
}

// Each byte of a and b blended as (a * (256 - w) + b * w + 128) >> 8, w being each byte of
// `weight` (all alike, 0 to 255). Two bytes at a time in 16-bit fields: each field's sum stays
// below 65,536, so nothing carries into its neighbour.
std::uint32_t BlendWindowPixels(std::uint32_t a, std::uint32_t b, std::uint32_t weight)
{
    constexpr std::uint32_t EvenBytes = 0x00FF00FF;
    const std::uint32_t w = weight & 0xFF;
    const auto blendEven = [w](std::uint32_t x, std::uint32_t y) {
        return ((x & EvenBytes) * (256 - w) + (y & EvenBytes) * w + 0x00800080) >> 8 & EvenBytes;
    };
    return blendEven(a, b) | blendEven(a >> 8, b >> 8) << 8;
}

} // namespace

void ScaleAcrossPlain(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                      const std::int32_t* second, const std::uint32_t* weight, int count)
{
    for (int x = 0; x < count; ++x)
        out[x] = BlendWindowPixels(wide[first[x]], wide[second[x]], weight[x]);
}

void BlendDownPlain(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                    std::uint32_t weight, int count)
{
    for (int x = 0; x < count; ++x)
        out[x] = BlendWindowPixels(upper[x], lower[x], weight);
}

std::span<const ScalePath> ScalePaths()
{
    static const PathTable paths = FindPaths();
    return paths;
}

const ScalePath& BestScalePath()
{
    static const ScalePath& best =
        *std::ranges::find_if(ScalePaths(), [](const ScalePath& path) { return path.Runnable; });
    return best;
}
