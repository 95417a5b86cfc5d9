#include "render/blend/blend_paths.h"

#include "render/blend/blend.h"
#include "render/blend/blend_rows.h"

#include <algorithm>
#include <array>

namespace {

using PathTable = std::array<BlendPath, 5>;

// In a web page SIMD128 is the build's choice, not the processor's.
#ifdef LUMIBLEND_BLEND_SIMD128
constexpr BlendPath Simd128Path = {"SIMD128", true, BlendRowSimd128};
#else
constexpr BlendPath Simd128Path = {"SIMD128", false, nullptr};
#endif

// Null until a benchmark chooses a path; BlendImages then keeps to the best one.
const BlendPath* chosenPath = nullptr;

PathTable FindPaths()
{
#ifdef LUMIBLEND_BLEND_X86_64
    // The table may first be asked for by a static constructor, before the runtime has read
    // the processor's features on its own.
    __builtin_cpu_init();
    // The runtime reports AVX2 and AVX-512 only when the system also saves their registers.
    const bool avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return {{
        {"AVX-512BW", avx512bw, BlendRowAvx512},
        {"AVX2", __builtin_cpu_supports("avx2") != 0, BlendRowAvx2},
        {"SSE2", __builtin_cpu_supports("sse2") != 0, BlendRowSse2},
        Simd128Path,
        {"plain", true, BlendRowPlain},
    }};
#else
    return {{
        {"AVX-512BW", false, nullptr},
        {"AVX2", false, nullptr},
        {"SSE2", false, nullptr},
        Simd128Path,
        {"plain", true, BlendRowPlain},
    }};
#endif
}

} // namespace

std::span<const BlendPath> BlendPaths()
{
    static const PathTable paths = FindPaths();
    return paths;
}

const BlendPath& BestBlendPath()
{
    const auto paths = BlendPaths();
    static const BlendPath& best =
        *std::find_if(paths.begin(), paths.end(), [](const BlendPath& path) { return path.Runnable; });
    return best;
}

const BlendPath& ActiveBlendPath()
{
    return chosenPath != nullptr ? *chosenPath : BestBlendPath();
}

bool SelectBlendPath(std::string_view name)
{
    const auto paths = BlendPaths();
    const auto found = std::find_if(paths.begin(), paths.end(), [name](const BlendPath& path) {
        return path.Runnable && path.Name == name;
    });
    if (found == paths.end())
        return false;
    chosenPath = &*found;
    return true;
}

void BlendImagesWith(const BlendPath& path, void* destination, std::ptrdiff_t destinationPitch,
                     const void* source, std::ptrdiff_t sourcePitch, int weight, std::uint32_t channelMask)
{
    auto* destinationFirst = static_cast<unsigned char*>(destination);
    const auto* sourceFirst = static_cast<const unsigned char*>(source);
    for (std::ptrdiff_t row = 0; row < BlendHeight; ++row) {
        path.Row(destinationFirst + row * destinationPitch, sourceFirst + row * sourcePitch, BlendWidth,
                 weight, channelMask);
    }
}
