// One frame of the program on the in-memory screen, whole and step by step, each beside the
// memory it touches: RenderFrame against the frame's floor (a fill, a copy and the blend's
// traffic), the colour fill against memset, the copy against memcpy, the flip at two picture
// sizes, the frame-rate text in microseconds, and the SDL screen's widening of a picture to 32
// bits against a memcpy of what it writes. The display is set up by the program's own
// InitDisplay from the sample pictures.
#include "bench/allocation_count.h"
#include "bench/memory_floor.h"
#include "bench/program_display.h"
#include "bench/ratio_report.h"
#include "display/display_state.h"
#include "render/blend/blend_paths.h"
#include "render/frame.h"
#include "render/frame_rate.h"
#include "shell/main_window.h"

#include <windows.h>
#include <ddraw.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each weight becomes a benchmark argument and, through the same list, part of a row name in the
// ratio table: 16 registers RenderFrame/16, and main looks up that same name afterwards.
const int Weights[] = {0, 1, 16, 31};
constexpr int LargeWidth = 3840;
constexpr int LargeHeight = 2160;

// A flip chain alone, in a display mode of any size, to show what a flip costs as the picture
// grows.
class FlipChain {
public:
    FlipChain(int width, int height) : window_(width, height), width_(width), height_(height)
    {
        if (!window_.Ready() || DirectDrawCreate(NULL, &directDraw_, NULL) != DD_OK ||
            directDraw_->SetCooperativeLevel(MainWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE) != DD_OK ||
            directDraw_->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height), 16) != DD_OK)
            return;
        DDSURFACEDESC chain = {};
        chain.dwSize = sizeof(chain);
        chain.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        chain.dwBackBufferCount = 1;
        chain.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        directDraw_->CreateSurface(&chain, &primary_, NULL);
    }
    ~FlipChain()
    {
        if (primary_ != NULL)
            primary_->Release();
        if (directDraw_ != NULL)
            directDraw_->Release();
    }
    FlipChain(const FlipChain&) = delete;
    FlipChain& operator=(const FlipChain&) = delete;

    bool Fits(int width, int height) const { return width == width_ && height == height_; }
    IDirectDrawSurface* Primary() const { return primary_; }
    platform::MemoryScreen& Screen() { return window_.Screen(); }

private:
    ProgramWindow window_;
    int width_;
    int height_;
    // Both pointers must start as NULL: the constructor can return before setting them, and the
    // destructor releases whatever is not NULL.
    IDirectDraw* directDraw_ = NULL;
    IDirectDrawSurface* primary_ = NULL;
};

// Exclusive mode has one owner at a time: each benchmark takes the set-up it needs and the
// other one goes, while the runs of one benchmark keep theirs.
std::unique_ptr<ProgramDisplay> programDisplay;
std::unique_ptr<FlipChain> flipChain;

ProgramDisplay* TakeProgramDisplay(benchmark::State& state)
{
    flipChain.reset();
    // Built on first use and kept for later runs. A display that failed to set up is kept as well,
    // so later callers report the same error without trying again, until a flip benchmark drops
    // it.
    if (!programDisplay)
        programDisplay = std::make_unique<ProgramDisplay>(SamplePictures());
    if (!programDisplay->Ready()) {
        // This only marks the run as failed. The caller still has to return on nullptr, without
        // entering its timing loop.
        state.SkipWithError(programDisplay->Error().c_str());
        return nullptr;
    }
    return programDisplay.get();
}

FlipChain* TakeFlipChain(benchmark::State& state, int width, int height)
{
    programDisplay.reset();
    if (!flipChain || !flipChain->Fits(width, height)) {
        // make_unique would construct the new chain before the assignment destroyed the old one.
        // Going from 640x480 to 3840x2160 without this reset would put two windows and two
        // exclusive owners side by side.
        flipChain.reset();
        flipChain = std::make_unique<FlipChain>(width, height);
    }
    if (flipChain->Primary() == NULL) {
        state.SkipWithError("the flip chain could not be made");
        return nullptr;
    }
    return flipChain.get();
}

// The screen records every operation for tests to look at; emptied each frame, the record
// keeps its capacity and costs a store.
void ForgetOperations(platform::MemoryScreen& screen)
{
    screen.ClearOperations();
}

// Calls per second, and the allocations each call made, counted around the call alone.
struct CallCounter {
    void Start() { before = AllocationsSoFar(); }
    // The difference is added up over all iterations. The counter is process-wide, so an
    // allocation made on another thread between Start and Stop would be counted too.
    void Stop() { allocations += AllocationsSoFar() - before; }
    void Report(benchmark::State& state, const char* calls) const
    {
        // Call this after the timing loop, when iterations() is the number of calls made. With
        // 1,000 iterations and 2,000 allocations, allocs/call comes out as 2.
        const auto count = static_cast<double>(state.iterations());
        state.counters[std::string(calls) + "/s"] = benchmark::Counter(count, benchmark::Counter::kIsRate);
        state.counters["allocs/call"] = static_cast<double>(allocations) / count;
    }
    std::uint64_t before = 0;
    std::uint64_t allocations = 0;
};

// How many bytes past a 64-byte cache line each surface the frame touches starts, as the
// stand-in placed it: the blend's cost depends on it.
std::string SurfacePlacement()
{
    const struct {
        const char* name;
        IDirectDrawSurface* surface;
    } surfaces[] = {{"back buffer", Display.BackBuffer},
                    {"front", Display.PrimarySurface},
                    {"picture 1", Display.Image1Surface},
                    {"picture 2", Display.Image2Surface}};
    std::string placement = "bytes past a line:";
    for (const auto& entry : surfaces) {
        DDSURFACEDESC desc = {};
        desc.dwSize = sizeof(desc);
        if (entry.surface->Lock(NULL, &desc, DDLOCK_WAIT, NULL) != DD_OK)
            continue;
        entry.surface->Unlock(NULL);
        placement += std::string(" ") + entry.name + " " +
                     std::to_string(reinterpret_cast<std::uintptr_t>(desc.lpSurface) % 64);
    }
    return placement;
}

// Whole frames; `weight` below 0 lets the fade run its course instead of fixing the weight.
void TimeFrames(benchmark::State& state, int weight)
{
    ProgramDisplay* display = TakeProgramDisplay(state);
    if (display == nullptr)
        return;
    const int shownBefore = display->Screen().PresentCount();
    RenderFrame();
    if (display->Screen().PresentCount() != shownBefore + 1) {
        state.SkipWithError("RenderFrame showed no frame");
        return;
    }
    CallCounter counter;
    for (auto _ : state) {
        if (weight >= 0)
            Fade.FadeWeight = weight;
        counter.Start();
        RenderFrame();
        counter.Stop();
        ForgetOperations(display->Screen());
    }
    counter.Report(state, "frames");
    state.SetLabel(SurfacePlacement());
}

void RenderFrameAtWeight(benchmark::State& state)
{
    TimeFrames(state, static_cast<int>(state.range(0)));
}

void RenderFrameOverFadeCycle(benchmark::State& state)
{
    TimeFrames(state, -1);
}

// Whole frames at weight 16 with BlendImages held to one path, then given back to the best.
void RenderFrameOnPath(benchmark::State& state, const BlendPath& path)
{
    // The selection outlives this function, and repetitions of different benchmarks are
    // interleaved at random. A path left selected here would be timed by whichever RenderFrame run
    // came next.
    SelectBlendPath(path.Name);
    TimeFrames(state, 16);
    SelectBlendPath(BestBlendPath().Name);
}

void FrameFloorOnce(benchmark::State& state)
{
    // The library calls this function many times, for trial runs and for repetitions. Being
    // static, the floor makes its random pictures once and goes on alternating its pages from call
    // to call.
    static FrameFloor floor;
    for (auto _ : state)
        floor.Run();
    // Six pictures of traffic per frame: the fill writes one, the copy reads one and writes one,
    // and the blend reads two and writes one.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes * 6));
}

void ColourFill(benchmark::State& state)
{
    ProgramDisplay* display = TakeProgramDisplay(state);
    if (display == nullptr)
        return;
    DDBLTFX fill = {};
    fill.dwSize = sizeof(fill);
    fill.dwFillColor = 0;
    for (auto _ : state) {
        // A NULL destination rectangle means the whole back buffer, so this writes the same
        // 614,400 bytes as Memset.
        if (Display.BackBuffer->Blt(NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fill) != DD_OK) {
            // SkipWithError does not leave a range-based loop by itself, hence the break.
            state.SkipWithError("the colour fill failed");
            break;
        }
        ForgetOperations(display->Screen());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes));
}

void Memset(benchmark::State& state)
{
    // The vector zeroes its words when it is built, so the memory has already been touched before
    // timing starts.
    std::vector<std::uint64_t> page(PictureWords);
    for (auto _ : state) {
        std::memset(page.data(), 0, PictureBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes));
}

void Copy(benchmark::State& state)
{
    ProgramDisplay* display = TakeProgramDisplay(state);
    if (display == nullptr)
        return;
    RECT picture;
    // The right and bottom edges of a RECT are exclusive, so these values cover the full 640x480
    // picture.
    SetRect(&picture, 0, 0, 640, 480);
    for (auto _ : state) {
        // With no colour key there is no test per pixel, which keeps this comparable with a plain
        // memcpy.
        if (Display.BackBuffer->BltFast(0, 0, Display.Image1Surface, &picture,
                                        DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY) != DD_OK) {
            state.SkipWithError("the copy failed");
            break;
        }
        ForgetOperations(display->Screen());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes * 2));
}

void TimeMemcpy(benchmark::State& state, std::size_t bytes)
{
    std::vector<unsigned char> from(bytes, 0x5A);
    std::vector<unsigned char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    // Counts bytes read as well as bytes written, as Copy does: 614,400 copied bytes are reported
    // as 1,228,800.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes * 2));
}

void FrameRateText(benchmark::State& state)
{
    ProgramDisplay* display = TakeProgramDisplay(state);
    if (display == nullptr)
        return;
    CallCounter counter;
    for (auto _ : state) {
        counter.Start();
        // The text is drawn repeatedly onto the same back buffer, with no fill or flip in between,
        // so only the drawing is timed.
        DrawFrameRate(Display.BackBuffer);
        counter.Stop();
        ForgetOperations(display->Screen());
    }
    counter.Report(state, "texts");
}

void Flip(benchmark::State& state, int width, int height)
{
    FlipChain* chain = TakeFlipChain(state, width, height);
    if (chain == nullptr)
        return;
    for (auto _ : state) {
        // NULL picks the next surface in the chain, which here is the only back buffer.
        if (chain->Primary()->Flip(NULL, 0) != DD_OK) {
            state.SkipWithError("the flip failed");
            break;
        }
        ForgetOperations(chain->Screen());
    }
}

// Registration and the goal tables both take the name from here, because results are looked up by
// exact text, such as Flip/3840x2160.
std::string FlipName(int width, int height)
{
    return "Flip/" + std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

int main(int argc, char** argv)
{
    auto* atWeight = benchmark::RegisterBenchmark("RenderFrame", RenderFrameAtWeight);
    for (const int weight : Weights)
        atWeight->Arg(weight);
    benchmark::RegisterBenchmark("RenderFrameOverFadeCycle", RenderFrameOverFadeCycle);
    benchmark::RegisterBenchmark("FrameFloor", FrameFloorOnce);
    benchmark::RegisterBenchmark("ColourFill", ColourFill);
    benchmark::RegisterBenchmark("Memset", Memset);
    benchmark::RegisterBenchmark("Copy", Copy);
    benchmark::RegisterBenchmark("Memcpy", [](benchmark::State& state) { TimeMemcpy(state, PictureBytes); });
    benchmark::RegisterBenchmark("FrameRateText", FrameRateText);
    const std::string smallFlip = FlipName(640, 480);
    const std::string largeFlip = FlipName(LargeWidth, LargeHeight);
    benchmark::RegisterBenchmark(smallFlip.c_str(), [](benchmark::State& state) { Flip(state, 640, 480); });
    benchmark::RegisterBenchmark(largeFlip.c_str(),
                                 [](benchmark::State& state) { Flip(state, LargeWidth, LargeHeight); });

    std::vector<RatioGoal> ratios;
    for (const int weight : Weights)
        ratios.push_back({"RenderFrame/" + std::to_string(weight), "FrameFloor", 1.25});
    ratios.push_back({"RenderFrameOverFadeCycle", "FrameFloor", 1.25});
    std::vector<RatioGoal> onPaths;
    std::string offered;
    for (const BlendPath& path : BlendPaths()) {
        if (!path.Runnable)
            continue;
        offered += (offered.empty() ? "" : ", ") + std::string(path.Name);
        const std::string name = std::string("RenderFrameOnPath/") + path.Name;
        benchmark::RegisterBenchmark(name.c_str(),
                                     [&path](benchmark::State& state) { RenderFrameOnPath(state, path); });
        onPaths.push_back({name, "FrameFloor", 0});
    }
    ratios.insert(ratios.end(), onPaths.begin(), onPaths.end());
    ratios.push_back({"ColourFill", "Memset", 1.2});
    ratios.push_back({"Copy", "Memcpy", 1.2});
    ratios.push_back({largeFlip, smallFlip, 1.5});

    const std::vector<std::string> notes = {
        "Blend paths this processor offers: " + offered,
        std::string("RenderFrame runs BlendImages on the ") + BestBlendPath().Name + " path.",
        "FrameFloor: memset + memcpy + the blend's floor loop over 614,400-byte pictures.",
        largeFlip + " shows " + std::to_string(LargeWidth * LargeHeight / (640 * 480)) +
            " times the pixels of " + smallFlip + ": a flip that swaps costs the same.",
    };
    const int result =
        RunBenchmarksWithRatios(argc, argv, ratios, notes, {{"FrameRateText", 5.0}, {smallFlip, 1.0}});
    programDisplay.reset();
    flipChain.reset();
    return result;
}
