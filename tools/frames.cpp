// lumiblend-frames: runs Lumiblend on the in-memory screen and writes the first frames it shows
// as 24-bit PPM pictures, frame-00.ppm, frame-01.ppm, ... Headless: it needs no display.
//
//   lumiblend-frames [--count N] [--pictures DIR] [--output DIR]
//
// The fade starts at weight 0 and climbs by one per frame, so frame n (n < 32) is the blend at
// weight n: these are the references a screenshot of the program on another platform is
// compared with. The 5- and 6-bit fields are widened by repeating their top bits, so keeping
// the top bits of each channel gives the shown 16-bit pixel back exactly.
#include "tools/headless.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Options {
    int count = 32;  // one of each weight
    std::string pictures = ".";
    std::string output = ".";
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--count" && hasValue) {
            options.count = std::atoi(argv[++i]);
        } else if (argument == "--pictures" && hasValue) {
            options.pictures = argv[++i];
        } else if (argument == "--output" && hasValue) {
            options.output = argv[++i];
        } else {
            return false;
        }
    }
    return options.count > 0 && options.count <= 1000;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--count N (1..1000)] [--pictures DIR] [--output DIR]\n", argv[0]);
        return 2;
    }
    HeadlessRun run;
    if (!RunHeadless("lumiblend-frames", options.pictures, options.count, 0, run))
        return 1;
    const std::filesystem::path output = options.output;
    const int exitCode = run.exitCode;
    const std::vector<platform::ScreenFrame>& frames = run.frames;
    if (static_cast<int>(frames.size()) < options.count) {
        std::fprintf(stderr, "lumiblend-frames: the program showed %zu of %d frames (exit code %d); "
                             "are bmp1.bmp and bmp2.bmp in %s?\n",
                     frames.size(), options.count, exitCode, options.pictures.c_str());
        return 1;
    }
    for (int n = 0; n < options.count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%02d.ppm", n);
        if (!WriteFramePpm(output / name, frames[static_cast<std::size_t>(n)])) {
            std::fprintf(stderr, "lumiblend-frames: cannot write %s\n", (output / name).c_str());
            return 1;
        }
    }
    std::printf("Wrote %d frames to %s\n", options.count, output.c_str());
    return exitCode;
}
