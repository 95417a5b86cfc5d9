// BlendImages at 640x480 against the memory traffic it cannot avoid: reading two pictures of
// 614,400 bytes and writing one.
#include "bench/ratio_report.h"
#include "render/blend.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t PictureBytes = BlendWidth * BlendHeight * 2;
constexpr std::ptrdiff_t Pitch = BlendWidth * 2;

struct Pictures {
    Pictures() : destination(PictureBytes / 8), source(PictureBytes / 8)
    {
        std::mt19937_64 random(3);
        for (auto& word : destination) word = random();
        for (auto& word : source) word = random();
    }
    std::vector<std::uint64_t> destination;
    std::vector<std::uint64_t> source;
};

Pictures& SharedPictures()
{
    static Pictures pictures;
    return pictures;
}

// The floor: the same two reads and one write per word, with the cheapest work that keeps the
// compiler from dropping any of them.
void MemoryFloor(benchmark::State& state)
{
    Pictures& p = SharedPictures();
    std::uint64_t* destination = p.destination.data();
    const std::uint64_t* source = p.source.data();
    const std::size_t words = p.destination.size();
    for (auto _ : state) {
        for (std::size_t i = 0; i < words; ++i)
            destination[i] += source[i];
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes * 3));
}
BENCHMARK(MemoryFloor);

void BlendImagesAtWeight(benchmark::State& state)
{
    Pictures& p = SharedPictures();
    const int weight = static_cast<int>(state.range(0));
    for (auto _ : state) {
        BlendImages(p.destination.data(), Pitch, p.source.data(), Pitch, weight, 0x07E0F81F);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes * 3));
}
BENCHMARK(BlendImagesAtWeight)->Arg(0)->Arg(1)->Arg(16)->Arg(31);

} // namespace

int main(int argc, char** argv)
{
    std::vector<RatioGoal> ratios;
    for (const char* weight : {"0", "1", "16", "31"})
        ratios.push_back({std::string("BlendImagesAtWeight/") + weight, "MemoryFloor", 0});
    return RunBenchmarksWithRatios(argc, argv, ratios);
}
