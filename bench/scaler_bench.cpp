// The picture scaled into a window's own pixels in sharp mode, on every path the processor
// offers, at 1920x1080 (2.25 times) and 3840x2160 (4.5 times), each beside its floor: writing
// the bytes of the picture's rectangle at the window's pitch and reading the picture once, the
// traffic no scaling can avoid. The other two modes follow at 3840x2160 on the best path. The window is laid out as SDL lays out a window surface: rows
// of exactly its width in XRGB8888.
#include "bench/memory_floor.h"
#include "bench/ratio_report.h"
#include "platform/screen/pixel_layout.h"
#include "platform/sdl/present/picture_scaler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;

// Each size with the ratio to its floor that sharp mode on the AVX-512BW path is held to.
const struct WindowSize {
    int width;
    int height;
    double sharpGoal;
} WindowSizes[] = {{1920, 1080, 1.6}, {3840, 2160, 1.3}};

// A frame of the program is 16-bit 5-6-5 pixels at 640x480, rows packed.
const std::vector<std::uint64_t>& Picture()
{
    static const std::vector<std::uint64_t> picture = RandomPicture(5);
    return picture;
}

platform::PixelView<const std::uint16_t> PictureView()
{
    return {reinterpret_cast<const std::uint16_t*>(Picture().data()), PictureWidth * 2, PictureWidth,
            PictureHeight, platform::Rgb565};
}

// The window of one size, made once and shared by its benchmarks.
struct Window {
    explicit Window(WindowSize size)
        : pixels(static_cast<std::size_t>(size.width) * size.height), view{pixels.data(),
                                                                           std::ptrdiff_t{size.width} * 4,
                                                                           size.width,
                                                                           size.height,
                                                                           {}}
    {}
    std::vector<std::uint32_t> pixels;
    platform::PixelView<std::uint32_t> view;
};

Window& WindowOf(WindowSize size)
{
    static std::unique_ptr<Window> windows[std::size(WindowSizes)];
    for (std::size_t at = 0; at < std::size(WindowSizes); ++at) {
        if (WindowSizes[at].width == size.width) {
            if (windows[at] == nullptr)
                windows[at] = std::make_unique<Window>(size);
            return *windows[at];
        }
    }
    std::abort();
}

// Every mode fills the same rectangle but the whole multiple, which fills less.
platform::PictureRect Placed(WindowSize size, platform::ScaleMode mode)
{
    return platform::PlacePicture(PictureWidth, PictureHeight, size.width, size.height, mode).rect;
}

std::int64_t RectangleBytes(const platform::PictureRect& rect)
{
    return std::int64_t{rect.width} * rect.height * 4;
}

// The floor: each row of the rectangle written at the window's pitch, and the picture read.
void ScaleFloor(benchmark::State& state, WindowSize size)
{
    Window& window = WindowOf(size);
    const platform::PictureRect rect = Placed(size, platform::ScaleMode::Sharp);
    const std::vector<std::uint64_t>& picture = Picture();
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::accumulate(picture.begin(), picture.end(), std::uint64_t{0}));
        for (int y = 0; y < rect.height; ++y)
            std::memset(window.view.Row(rect.y + y) + rect.x, value,
                        static_cast<std::size_t>(rect.width) * 4);
        value ^= 0x10;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (RectangleBytes(rect) + std::int64_t{PictureBytes}));
}

void ScaleOnPath(benchmark::State& state, WindowSize size, platform::ScaleMode mode, const ScalePath& path)
{
    Window& window = WindowOf(size);
    platform::PictureScaler scaler;
    if (!scaler.Prepare({PictureWidth, PictureHeight, platform::Rgb565, size.width, size.height, {}, mode})) {
        state.SkipWithError("the scaler refused the window");
        return;
    }
    for (auto _ : state) {
        scaler.Scale(PictureView(), window.view, path);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            (RectangleBytes(scaler.Placed()) + std::int64_t{PictureBytes}));
}

std::string SizeName(WindowSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<RatioGoal> againstFloor;
    std::vector<RatioGoal> againstPlain;
    std::vector<TimeGoal> times;
    std::string offered;
    const ScalePath& best = BestScalePath();
    const ScalePath& plain = ScalePaths().back();
    for (const WindowSize size : WindowSizes) {
        const std::string floor = "ScaleFloor/" + SizeName(size);
        benchmark::RegisterBenchmark(floor.c_str(), [size](benchmark::State& state) {
            ScaleFloor(state, size);
        })->Unit(benchmark::kMicrosecond);
        for (const ScalePath& path : ScalePaths()) {
            if (!path.Runnable)
                continue;
            const std::string name = std::string("ScaleSharp/") + path.Name + "/" + SizeName(size);
            benchmark::RegisterBenchmark(name.c_str(), [size, &path](benchmark::State& state) {
                ScaleOnPath(state, size, platform::ScaleMode::Sharp, path);
            })->Unit(benchmark::kMicrosecond);
            againstFloor.push_back({name, floor, std::string(path.Name) == "AVX-512BW" ? size.sharpGoal : 0});
            if (&path != &plain)
                againstPlain.push_back(
                    {name, std::string("ScaleSharp/") + plain.Name + "/" + SizeName(size), 0});
        }
    }
    for (const ScalePath& path : ScalePaths()) {
        if (path.Runnable)
            offered += (offered.empty() ? "" : ", ") + std::string(path.Name);
    }
    // The other modes on the best path, for comparison: smooth blends every pixel both ways; the
    // whole multiple writes 79 % of the rectangle the floor writes.
    const WindowSize large = WindowSizes[std::size(WindowSizes) - 1];
    for (const auto& [modeName, mode] : {std::pair{"ScaleSmooth/", platform::ScaleMode::Smooth},
                                         std::pair{"ScaleInteger/", platform::ScaleMode::Integer}}) {
        const std::string name = std::string(modeName) + best.Name + "/" + SizeName(large);
        // A structured binding is captured through a variable of its own: C++20 lets a lambda
        // name one, but clang 14 does not yet.
        benchmark::RegisterBenchmark(name.c_str(), [large, scaleMode = mode, &best](benchmark::State& state) {
            ScaleOnPath(state, large, scaleMode, best);
        })->Unit(benchmark::kMicrosecond);
        againstFloor.push_back({name, "ScaleFloor/" + SizeName(large), 0});
    }
    // The screen draws one frame per refresh on one core; a few milliseconds leaves it most of it.
    times.push_back({std::string("ScaleSharp/") + best.Name + "/3840x2160", 4000});

    std::vector<RatioGoal> ratios = againstFloor;
    ratios.insert(ratios.end(), againstPlain.begin(), againstPlain.end());
    const std::vector<std::string> notes = {
        "Scaler paths this processor offers: " + offered + "; the screen runs the " + best.Name + " path.",
    };
    return RunBenchmarksWithRatios(argc, argv, ratios, notes, times);
}
