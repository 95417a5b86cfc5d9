// lumiblend-bench: how many whole frames per second this machine composes, on each blend path
// it offers. The program's display is set up as the program sets it up, on the in-memory
// screen, and RenderFrame runs the fade through its weights: the colour fill, the copy, the
// blend, the frame-rate text and the flip. Beside each path stands the frame's memory floor,
// the same fill, copy and blend traffic with no work in it, timed in the same runs.
//
//   lumiblend-bench [--frames N] [--repetitions R] [--pictures DIR]
#include "bench/memory_floor.h"
#include "bench/program_display.h"
#include "render/blend/blend_paths.h"
#include "render/frame.h"
#include "tools/tool_options.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    int frames = 256; // four fade cycles
    int repetitions = 5;
    std::string pictures = SamplePictures().string();
};

// Seconds per frame over one run of `frames` frames.
double SecondsPerFrame(int frames, const std::function<void()>& frame)
{
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        frame();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - started;
    return taken.count() / frames;
}

// A blend path's whole frames, or the floor's (no path).
struct Measured {
    const BlendPath* path;
    std::function<void()> frame;
    double best = std::numeric_limits<double>::infinity();
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const tools::ToolOption table[] = {
        tools::NumberOption("frames", "N", "time N whole frames in each run", options.frames, 1, 1 << 20),
        tools::NumberOption("repetitions", "R", "keep the fastest of R runs of each path",
                            options.repetitions, 1, 1000),
        tools::TextOption("pictures", "FOLDER", "take bmp1.bmp and bmp2.bmp from FOLDER", options.pictures,
                          "the sample pictures"),
    };
    const tools::ToolDescription tool{
        "lumiblend-bench",
        "Time whole frames of Lumiblend on the in-memory screen, on each blend path this\n"
        "machine offers, beside the frame's memory floor.\n",
        table,
        "Exit status: 0 if the frames were timed, 1 if the display could not be set up,\n"
        "2 if the command line is wrong.\n"};
    if (const std::optional<int> exitCode = tools::ReadToolCommandLine(argc, argv, tool))
        return *exitCode;
    ProgramDisplay display(options.pictures);
    if (!display.Ready()) {
        std::fprintf(stderr, "lumiblend-bench: %s\n", display.Error().c_str());
        return 1;
    }

    // Every path and the floor take turns in each repetition, so a passing load on the machine
    // meets all of them alike; each keeps its fastest run, as other work only ever adds time.
    const auto wholeFrame = [&display] {
        RenderFrame();
        // The screen keeps a record of operations for tests; emptied, it does not grow.
        display.Screen().ClearOperations();
    };
    std::vector<Measured> measured;
    for (const BlendPath& path : BlendPaths()) {
        if (path.Runnable)
            measured.push_back({&path, wholeFrame});
    }
    FrameFloor floor;
    measured.push_back({nullptr, [&floor] { floor.Run(); }});
    for (int repetition = 0; repetition < options.repetitions; ++repetition) {
        for (Measured& entry : measured) {
            if (entry.path != nullptr)
                SelectBlendPath(entry.path->Name);
            // One frame untimed: the turn before left its own memory in the caches.
            entry.frame();
            entry.best = std::min(entry.best, SecondsPerFrame(options.frames, entry.frame));
        }
    }
    SelectBlendPath(BestBlendPath().Name);

    const double floorTime = measured.back().best;
    std::printf("Lumiblend on the in-memory screen: whole 640x480 frames of 16-bit pixels (colour\n"
                "fill, copy, blend, frame-rate text, flip), fastest of %d runs of %d frames.\n\n",
                options.repetitions, options.frames);
    std::printf("%-14s %10s %10s %14s\n", "blend path", "frames/s", "ms/frame", "vs the floor");
    for (const Measured& entry : measured) {
        const char* remark = entry.path == nullptr            ? "  (fill + copy + blend traffic alone)"
                             : entry.path == &BestBlendPath() ? "  (the program's choice)"
                                                              : "";
        std::printf("%-14s %10.0f %10.3f %13.2fx%s\n",
                    entry.path != nullptr ? entry.path->Name : "memory floor", 1.0 / entry.best,
                    entry.best * 1e3, entry.best / floorTime, remark);
    }
    return 0;
}
