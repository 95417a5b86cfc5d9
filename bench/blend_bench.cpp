// BlendImages at 640x480, on every path the processor offers, against the memory traffic it
// cannot avoid: reading two pictures of 614,400 bytes and writing one. The plain loop runs in
// the same pass, so each SIMD path's gain over it is measured on the same machine at the same
// moment.
#include "bench/memory_floor.h"
#include "bench/ratio_report.h"
#include "render/blend.h"
#include "render/blend_paths.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::ptrdiff_t Pitch = BlendWidth * 2;
constexpr std::uint32_t Mask565 = ChannelMask565;
const int Weights[] = {0, 1, 16, 31};

// What each SIMD path is held to against the floor; the plain loop is only reported.
const struct {
    const char* path;
    double goal;
} PathGoals[] = {{"AVX-512BW", 1.3}, {"AVX2", 1.8}, {"SSE2", 3.0}};

double GoalOf(const BlendPath& path)
{
    for (const auto& entry : PathGoals) {
        if (std::strcmp(entry.path, path.Name) == 0)
            return entry.goal;
    }
    return 0;
}

struct Pictures {
    Pictures() : destination(RandomPicture(3)), source(RandomPicture(4)) {}
    std::vector<std::uint64_t> destination;
    std::vector<std::uint64_t> source;
};

Pictures& SharedPictures()
{
    static Pictures pictures;
    return pictures;
}

// The floor: the blend's two reads and one write per word, with the cheapest work between.
void MemoryFloor(benchmark::State& state)
{
    Pictures& p = SharedPictures();
    for (auto _ : state) {
        AddWords(p.destination.data(), p.source.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes * 3));
}

// One whole-picture blend per iteration, at the weight the benchmark is given.
template <class Blend>
void TimeBlend(benchmark::State& state, Blend blend)
{
    Pictures& p = SharedPictures();
    const int weight = static_cast<int>(state.range(0));
    for (auto _ : state) {
        blend(p.destination.data(), p.source.data(), weight);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes * 3));
}

// BlendImages itself, which runs the best path: it should cost what that path costs.
void BlendImagesAtWeight(benchmark::State& state)
{
    TimeBlend(state, [](void* destination, const void* source, int weight) {
        BlendImages(destination, Pitch, source, Pitch, weight, Mask565);
    });
}

void BlendOnPath(benchmark::State& state, const BlendPath& path)
{
    TimeBlend(state, [&path](void* destination, const void* source, int weight) {
        BlendImagesWith(path, destination, Pitch, source, Pitch, weight, Mask565);
    });
}

// The same number of pixels, blended from four rows that stay in the nearest cache: what the
// arithmetic alone costs. Beside the whole picture's time against the floor it shows whether a
// path waits on memory or on its own instructions.
void BlendCachedRows(benchmark::State& state, const BlendPath& path)
{
    constexpr int CachedRows = 4;
    std::vector<std::uint16_t> destination(CachedRows * BlendWidth, 0x1234);
    const std::vector<std::uint16_t> source(CachedRows * BlendWidth, 0xCDEF);
    for (auto _ : state) {
        for (int row = 0; row < BlendHeight; ++row) {
            const std::size_t first = static_cast<std::size_t>(row % CachedRows) * BlendWidth;
            path.Row(destination.data() + first, source.data() + first, BlendWidth, 16, Mask565);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes * 3));
}

std::string PathBenchmarkName(const BlendPath& path)
{
    return std::string("BlendPath/") + path.Name;
}

std::string WithWeight(const std::string& benchmark, int weight)
{
    return benchmark + "/" + std::to_string(weight);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("MemoryFloor", MemoryFloor);
    auto* dispatched = benchmark::RegisterBenchmark("BlendImages", BlendImagesAtWeight);
    for (const int weight : Weights)
        dispatched->Arg(weight);

    std::vector<RatioGoal> againstFloor;
    std::vector<RatioGoal> inCache;
    std::vector<RatioGoal> againstPlain;
    std::string offered;
    std::string missing;
    const BlendPath& best = BestBlendPath();
    const BlendPath& plain = BlendPaths().back();
    for (const BlendPath& path : BlendPaths()) {
        std::string& list = path.Runnable ? offered : missing;
        list += (list.empty() ? "" : ", ") + std::string(path.Name);
        if (!path.Runnable)
            continue;
        const std::string name = PathBenchmarkName(path);
        auto* onPath = benchmark::RegisterBenchmark(
            name.c_str(), [&path](benchmark::State& state) { BlendOnPath(state, path); });
        const std::string cached = "BlendPathInCache/" + std::string(path.Name);
        benchmark::RegisterBenchmark(cached.c_str(),
                                     [&path](benchmark::State& state) { BlendCachedRows(state, path); });
        inCache.push_back({cached, "MemoryFloor", 0});
        for (const int weight : Weights) {
            onPath->Arg(weight);
            againstFloor.push_back({WithWeight(name, weight), "MemoryFloor", GoalOf(path)});
            if (&path != &plain)
                againstPlain.push_back(
                    {WithWeight(name, weight), WithWeight(PathBenchmarkName(plain), weight), 0});
        }
    }
    std::vector<RatioGoal> ratios = againstFloor;
    for (const int weight : Weights)
        ratios.push_back({WithWeight("BlendImages", weight), "MemoryFloor", GoalOf(best)});
    ratios.insert(ratios.end(), inCache.begin(), inCache.end());
    ratios.insert(ratios.end(), againstPlain.begin(), againstPlain.end());

    const std::vector<std::string> notes = {
        "Blend paths this processor offers: " + offered +
            (missing.empty() ? "" : "; not offered: " + missing),
        std::string("BlendImages runs the ") + best.Name + " path.",
    };
    return RunBenchmarksWithRatios(argc, argv, ratios, notes);
}
