// lumiblend-frames: runs Lumiblend on the in-memory screen and writes the first frames it shows
// as 24-bit PPM pictures, frame-00.ppm, frame-01.ppm, ... Headless: it needs no display.
//
//   lumiblend-frames [--count N] [--pictures FOLDER] [--output FOLDER] [FOLDER | FIRST SECOND]
//
// The fade starts at weight 0 and climbs by one per frame, so frame n (n < 32) is the blend at
// weight n: these are the references a screenshot of the program on another platform is
// compared with. The 5- and 6-bit fields are widened by repeating their top bits, so keeping
// the top bits of each channel gives the shown 16-bit pixel back exactly.
#include "tools/headless.h"
#include "tools/tool_options.h"

#include "platform/kernel/diagnostics.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every frame is kept in memory until the run ends: 600 KB each.
constexpr int MaxCount = 1000;

struct Options {
    int count = 32; // one of each weight
    std::string pictures = ".";
    std::string output = ".";
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::vector<std::string> operands;
    const tools::ToolOption table[] = {
        tools::NumberOption("count", "N", "write the first N frames", options.count, 1, MaxCount),
        tools::TextOption("pictures", "FOLDER",
                          "take bmp1.bmp and bmp2.bmp from FOLDER when no operand names the pictures",
                          options.pictures, "the current folder"),
        tools::TextOption("output", "FOLDER", "write frame-00.ppm, frame-01.ppm, ... into FOLDER",
                          options.output, "the current folder"),
    };
    const tools::ToolDescription tool{
        "lumiblend-frames",
        "Run Lumiblend on an in-memory screen and write the first N frames it shows as\n"
        "24-bit PPM pictures; frame n (n < 32) is the blend at weight n. Needs no\n"
        "display.\n",
        table,
        "Exit status:\n"
        " 0  if the frames were written,\n"
        " 1  if the pictures' folder could not be entered, the program showed fewer\n"
        "      frames, or a frame could not be written,\n"
        " 2  if the command line is wrong.\n",
        PictureOperandsUsage,
        &operands,
        2};
    if (const std::optional<int> exitCode = tools::ReadToolCommandLine(argc, argv, tool)) {
        return *exitCode;
    }
    HeadlessRun run;
    const platform::NamedPictures pictures = HeadlessPictures(operands, options.pictures);
    if (!RunHeadless("lumiblend-frames", pictures, options.count, 0, run))
        return 1;
    const std::filesystem::path output = options.output;
    const int exitCode = run.exitCode;
    const std::vector<platform::ScreenFrame>& frames = run.frames;
    if (static_cast<int>(frames.size()) < options.count) {
        std::fprintf(stderr,
                     "lumiblend-frames: the program showed %zu of %d frames (exit code %d); "
                     "can the program load %s?\n",
                     frames.size(), options.count, exitCode, PicturesNamed(pictures).c_str());
        return 1;
    }
    for (int n = 0; n < options.count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%02d.ppm", n);
        std::string error;
        if (!WriteFramePpm(output / name, frames[static_cast<std::size_t>(n)], &error)) {
            std::fprintf(stderr, "lumiblend-frames: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("Wrote %d frames to %s\n", options.count, platform::Quoted(output.native()).c_str());
    return exitCode;
}
