// BlendImages at 640x480, on every path the processor offers, against the memory traffic it
// cannot avoid: reading two pictures of 614,400 bytes and writing one. Each path blends rows that
// start on a cache line and rows that start 16 bytes past one, where a vector that is read
// twice costs most; BlendImages also blends the program's own surfaces, as the stand-in makes
// them. The plain loop runs in the same pass, so each SIMD path's gain over it is measured on
// the same machine at the same moment.
#include "bench/memory_floor.h"
#include "bench/program_display.h"
#include "bench/ratio_report.h"
#include "display/display_state.h"
#include "render/blend/blend.h"
#include "render/blend/blend_paths.h"

#include <windows.h>
#include <ddraw.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::ptrdiff_t Pitch = BlendWidth * 2;
constexpr std::uint32_t Mask565 = ChannelMask565;
const int Weights[] = {0, 1, 16, 31};
constexpr std::size_t LineBytes = 64;

// What each SIMD path is held to against the floor; the plain loop is only reported.
const struct {
    const char* path;
    double goal;
} PathGoals[] = {{"AVX-512BW", 1.3}, {"AVX2", 1.85}, {"SSE2", 4.0}};

double GoalOf(const BlendPath& path)
{
    for (const auto& entry : PathGoals) {
        if (std::strcmp(entry.path, path.Name) == 0)
            return entry.goal;
    }
    return 0;
}

// Where both pictures' rows start: on a cache line, or 16 bytes past one, as a 16-byte-aligned
// allocation may put them.
struct Placement {
    const char* name;
    std::size_t offset;
};
const Placement Placements[] = {{"LineAligned", 0}, {"16BytesOffLine", 16}};

// One picture of random pixels, `offset` bytes past a cache line.
class PlacedPicture {
public:
    PlacedPicture(unsigned seed, std::size_t offset) : bytes_(PictureBytes + 2 * LineBytes)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(bytes_.data());
        pixels_ = bytes_.data() + (LineBytes - address % LineBytes) % LineBytes + offset;
        std::memcpy(pixels_, RandomPicture(seed).data(), PictureBytes);
    }
    unsigned char* Pixels() { return pixels_; }

private:
    std::vector<unsigned char> bytes_;
    unsigned char* pixels_;
};

struct Pictures {
    explicit Pictures(std::size_t offset) : destination(3, offset), source(4, offset) {}
    PlacedPicture destination;
    PlacedPicture source;
};

Pictures& PicturesAt(const Placement& placement)
{
    static Pictures aligned(Placements[0].offset);
    static Pictures offLine(Placements[1].offset);
    return &placement == &Placements[0] ? aligned : offLine;
}

// The floor: the blend's two reads and one write per word, with the cheapest work between, on
// memory that starts on a cache line.
void MemoryFloor(benchmark::State& state)
{
    std::vector<std::uint64_t> destination = RandomPicture(3);
    const std::vector<std::uint64_t> source = RandomPicture(4);
    for (auto _ : state) {
        AddWords(destination.data(), source.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes * 3));
}

// One whole-picture blend per iteration, at the weight the benchmark is given.
template <class Blend>
void TimeBlend(benchmark::State& state, void* destination, const void* source, Blend blend)
{
    const int weight = static_cast<int>(state.range(0));
    for (auto _ : state) {
        blend(destination, source, weight);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes * 3));
}

// BlendImages itself, which runs the best path: it should cost what that path costs.
void BlendImagesPlaced(benchmark::State& state, const Placement& placement)
{
    Pictures& p = PicturesAt(placement);
    TimeBlend(state, p.destination.Pixels(), p.source.Pixels(),
              [](void* destination, const void* source, int weight) {
                  BlendImages(destination, Pitch, source, Pitch, weight, Mask565);
              });
}

void BlendOnPath(benchmark::State& state, const BlendPath& path, const Placement& placement)
{
    Pictures& p = PicturesAt(placement);
    TimeBlend(state, p.destination.Pixels(), p.source.Pixels(),
              [&path](void* destination, const void* source, int weight) {
                  BlendImagesWith(path, destination, Pitch, source, Pitch, weight, Mask565);
              });
}

// A surface locked whole for as long as it lives.
class LockedSurface {
public:
    explicit LockedSurface(IDirectDrawSurface* surface) : surface_(surface)
    {
        desc_.dwSize = sizeof(desc_);
        if (surface_->Lock(NULL, &desc_, DDLOCK_WAIT, NULL) != DD_OK)
            surface_ = NULL;
    }
    ~LockedSurface()
    {
        if (surface_ != NULL)
            surface_->Unlock(NULL);
    }
    LockedSurface(const LockedSurface&) = delete;
    LockedSurface& operator=(const LockedSurface&) = delete;

    bool Locked() const { return surface_ != NULL; }
    const DDSURFACEDESC& Desc() const { return desc_; }

private:
    IDirectDrawSurface* surface_;
    DDSURFACEDESC desc_ = {};
};

// BlendImages as the frame calls it: picture 2's surface into the back buffer, at the pitches
// and on the memory the stand-in gave the program's surfaces.
// The program's display, made once for every run of the benchmark and gone before main returns.
std::unique_ptr<ProgramDisplay> programDisplay;

void BlendImagesOnProgramSurfaces(benchmark::State& state)
{
    if (!programDisplay)
        programDisplay = std::make_unique<ProgramDisplay>(SamplePictures());
    if (!programDisplay->Ready()) {
        state.SkipWithError(programDisplay->Error().c_str());
        return;
    }
    const LockedSurface back(Display.BackBuffer);
    const LockedSurface picture2(Display.Image2Surface);
    if (!back.Locked() || !picture2.Locked()) {
        state.SkipWithError("the program's surfaces could not be locked");
        return;
    }
    const std::ptrdiff_t backPitch = back.Desc().lPitch;
    const std::ptrdiff_t picture2Pitch = picture2.Desc().lPitch;
    const std::uint32_t mask = Display.ChannelMask;
    TimeBlend(state, back.Desc().lpSurface, picture2.Desc().lpSurface,
              [=](void* destination, const void* source, int weight) {
                  BlendImages(destination, backPitch, source, picture2Pitch, weight, mask);
              });
    auto pastLine = [](const void* pixels) {
        return std::to_string(reinterpret_cast<std::uintptr_t>(pixels) % LineBytes);
    };
    state.SetLabel("rows " + pastLine(back.Desc().lpSurface) + " and " + pastLine(picture2.Desc().lpSurface) +
                   " bytes past a line, pitches " + std::to_string(backPitch) + " and " +
                   std::to_string(picture2Pitch));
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

std::string Named(const std::string& first, const std::string& second)
{
    return first + "/" + second;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("MemoryFloor", MemoryFloor);
    const BlendPath& best = BestBlendPath();
    const BlendPath& plain = BlendPaths().back();
    std::vector<RatioGoal> againstFloor;
    std::vector<RatioGoal> dispatched;
    std::vector<RatioGoal> inCache;
    std::vector<RatioGoal> againstPlain;
    for (const Placement& placement : Placements) {
        const std::string name = Named("BlendImages", placement.name);
        auto* benchmark = benchmark::RegisterBenchmark(
            name.c_str(), [&placement](benchmark::State& state) { BlendImagesPlaced(state, placement); });
        for (const int weight : Weights) {
            benchmark->Arg(weight);
            dispatched.push_back({Named(name, std::to_string(weight)), "MemoryFloor", GoalOf(best)});
        }
    }
    auto* onProgram =
        benchmark::RegisterBenchmark("BlendImages/ProgramSurfaces", BlendImagesOnProgramSurfaces);
    for (const int weight : Weights) {
        onProgram->Arg(weight);
        dispatched.push_back(
            {Named("BlendImages/ProgramSurfaces", std::to_string(weight)), "MemoryFloor", GoalOf(best)});
    }

    std::string offered;
    std::string missing;
    for (const BlendPath& path : BlendPaths()) {
        std::string& list = path.Runnable ? offered : missing;
        list += (list.empty() ? "" : ", ") + std::string(path.Name);
        if (!path.Runnable)
            continue;
        const std::string cached = Named("BlendPathInCache", path.Name);
        benchmark::RegisterBenchmark(cached.c_str(),
                                     [&path](benchmark::State& state) { BlendCachedRows(state, path); });
        inCache.push_back({cached, "MemoryFloor", 0});
        for (const Placement& placement : Placements) {
            const std::string name = Named(Named("BlendPath", path.Name), placement.name);
            auto* onPath =
                benchmark::RegisterBenchmark(name.c_str(), [&path, &placement](benchmark::State& state) {
                    BlendOnPath(state, path, placement);
                });
            const std::string plainName = Named(Named("BlendPath", plain.Name), placement.name);
            for (const int weight : Weights) {
                onPath->Arg(weight);
                const std::string weighted = Named(name, std::to_string(weight));
                againstFloor.push_back({weighted, "MemoryFloor", GoalOf(path)});
                if (&path != &plain)
                    againstPlain.push_back({weighted, Named(plainName, std::to_string(weight)), 0});
            }
        }
    }
    std::vector<RatioGoal> ratios = againstFloor;
    ratios.insert(ratios.end(), dispatched.begin(), dispatched.end());
    ratios.insert(ratios.end(), inCache.begin(), inCache.end());
    ratios.insert(ratios.end(), againstPlain.begin(), againstPlain.end());

    const std::vector<std::string> notes = {
        "Blend paths this processor offers: " + offered +
            (missing.empty() ? "" : "; not offered: " + missing),
        std::string("BlendImages runs the ") + best.Name + " path.",
        "LineAligned: rows start on a 64-byte line; 16BytesOffLine: 16 bytes past one; "
        "ProgramSurfaces: the program's back buffer and picture, as the stand-in makes them.",
    };
    const int result = RunBenchmarksWithRatios(argc, argv, ratios, notes);
    programDisplay.reset();
    return result;
}
