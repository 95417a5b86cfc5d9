#include "platform/sdl/present/scale_paths.h"

#include "platform/sdl/present/scale_rows.h"

#include <algorithm>
#include <array>
#include <utility>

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
        {"AVX-512BW", avx512bw, ScaleAcrossAvx512, BlendDownAvx512, ExpandRowAvx512, PickRowAvx512},
        {"AVX2", __builtin_cpu_supports("avx2") != 0, ScaleAcrossAvx2, BlendDownAvx2, ExpandRowAvx2,
         PickRowAvx2},
        {"SSE2", __builtin_cpu_supports("sse2") != 0, ScaleAcrossSse2, BlendDownSse2, nullptr, nullptr},
        {"plain", true, ScaleAcrossPlain, BlendDownPlain, nullptr, nullptr},
    }};
#else
    return {{
        {"AVX-512BW", false, nullptr, nullptr, nullptr, nullptr},
        {"AVX2", false, nullptr, nullptr, nullptr, nullptr},
        {"SSE2", false, nullptr, nullptr, nullptr, nullptr},
        {"plain", true, ScaleAcrossPlain, BlendDownPlain, nullptr, nullptr},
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

std::uint32_t WidenPixelInLanes(std::uint16_t pixel, const PixelWidening& widening)
{
    std::uint32_t wide = widening.spareByte;
    for (const ChannelWidening& channel : widening.channels) {
        const std::uint32_t raised = static_cast<std::uint16_t>(pixel << channel.raise) & channel.fieldMask;
        wide |= (raised * channel.factor) >> 16 << channel.windowShift;
    }
    return wide;
}

std::uint32_t AverageBytes(std::uint32_t a, std::uint32_t b)
{
    return (a | b) - ((a ^ b) >> 1 & 0x7F7F7F7F);
}

void ExpandRowPlain(std::uint32_t* expanded, const std::uint16_t* source, int width,
                    const PixelWidening& widening)
{
    std::uint32_t next = WidenPixelInLanes(source[0], widening);
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = next;
        if (x + 1 < width)
            next = WidenPixelInLanes(source[x + 1], widening);
        expanded[2 * x] = pixel;
        expanded[2 * x + 1] = AverageBytes(pixel, next);
    }
}

void PickRowPlain(std::uint32_t* out, const std::uint32_t* from, const std::int32_t* index, int count)
{
    for (int x = 0; x < count; ++x)
        out[x] = from[index[x]];
}

PickPlan MakePickPlan(std::vector<std::int32_t> index)
{
    PickPlan plan;
    const std::size_t runs = index.size() / PickRun;
    plan.runStart.resize(runs);
    plan.runPlaces.resize(runs * PickRun);
    for (std::size_t run = 0; run < runs; ++run) {
        const std::int32_t* picks = index.data() + run * PickRun;
        const std::int32_t start = picks[0] / PickRun * PickRun;
        // The indices rise, so the last is the furthest from the start.
        const bool within = picks[PickRun - 1] - start < 2 * PickRun;
        plan.runStart[run] = within ? start : -1;
        for (int at = 0; within && at < PickRun; ++at)
            plan.runPlaces[run * PickRun + static_cast<std::size_t>(at)] =
                static_cast<std::uint8_t>(picks[at] - start);
    }
    plan.index = std::move(index);
    return plan;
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
