// lumiblend-record: runs Lumiblend on the in-memory screen for a number of frames, then presses
// Esc, and writes what the screen showed as an animated GIF. Headless: it needs no display.
//
//   lumiblend-record [--frames N] [--delay N] [--half] [--pictures FOLDER] [--output FILE] [FOLDER | FIRST SECOND]
//
// The program's clock moves by the GIF's frame delay on every frame shown, so the frame-rate
// figure in the recording is the pace at which the recording plays. The rate at which this
// machine composed the frames is printed at the end.
#include "tools/headless.h"
#include "tools/output_file.h"
#include "tools/tool_options.h"

#include "platform/kernel/diagnostics.h"

#include <gif_lib.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every frame is kept in memory until the GIF is written: 600 KB each.
constexpr int MaxFrames = 512;

// A GIF's frame delay is a 16-bit count of hundredths of a second.
constexpr int MaxDelay = 65535;

struct Options {
    int frames = 128; // two full fade cycles
    std::string output = "lumiblend.gif";
    std::string pictures = ".";
    int delayCentiseconds = 4;
    bool half = false;
};

struct Rgb {
    std::vector<GifByteType> red, green, blue;
    int width = 0;
    int height = 0;
};

// Halving averages each 2x2 block of widened pixels.
Rgb ToRgb(const platform::ScreenFrame& frame, bool half)
{
    const int step = half ? 2 : 1;
    Rgb rgb;
    rgb.width = frame.width / step;
    rgb.height = frame.height / step;
    const std::size_t count = static_cast<std::size_t>(rgb.width) * rgb.height;
    rgb.red.resize(count);
    rgb.green.resize(count);
    rgb.blue.resize(count);
    for (int y = 0; y < rgb.height; ++y) {
        for (int x = 0; x < rgb.width; ++x) {
            unsigned r = 0, g = 0, b = 0;
            for (int dy = 0; dy < step; ++dy) {
                for (int dx = 0; dx < step; ++dx) {
                    const platform::Rgb8 p =
                        platform::WidenPixel(frame.At(x * step + dx, y * step + dy), frame.format);
                    r += p.red;
                    g += p.green;
                    b += p.blue;
                }
            }
            const unsigned n = static_cast<unsigned>(step * step);
            const std::size_t at = static_cast<std::size_t>(y) * rgb.width + x;
            rgb.red[at] = static_cast<GifByteType>((r + n / 2) / n);
            rgb.green[at] = static_cast<GifByteType>((g + n / 2) / n);
            rgb.blue[at] = static_cast<GifByteType>((b + n / 2) / n);
        }
    }
    return rgb;
}

// giflib writes through the output file, which keeps the reason of a failed write.
int WriteToOutput(GifFileType* gif, const GifByteType* data, int size)
{
    auto* file = static_cast<tools::OutputFile*>(gif->UserData);
    return size >= 0 && file->Write(data, static_cast<std::size_t>(size)) ? size : 0;
}

// A failure of the file beneath giflib, whose reason giflib does not know (it calls every short
// write a full disk), or else of giflib's own.
bool GifFailed(tools::OutputFile& file, const std::string& path, int error)
{
    if (!file.Error().empty()) {
        std::fprintf(stderr, "lumiblend-record: %s\n", file.Error().c_str());
    } else {
        std::fprintf(stderr, "lumiblend-record: cannot write %s: %s\n", platform::Quoted(path).c_str(),
                     GifErrorString(error));
    }
    return false;
}

bool WriteGif(tools::OutputFile& file, const std::string& path,
              const std::vector<platform::ScreenFrame>& frames, const Options& options)
{
    int error = 0;
    GifFileType* gif = EGifOpen(&file, WriteToOutput, &error);
    if (!gif) {
        return GifFailed(file, path, error);
    }
    EGifSetGifVersion(gif, true);
    const int width = frames.front().width / (options.half ? 2 : 1);
    const int height = frames.front().height / (options.half ? 2 : 1);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_OK;

    // Loop for ever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, netscape) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;

    std::vector<GifByteType> indices(static_cast<std::size_t>(width) * height);
    for (const platform::ScreenFrame& frame : frames) {
        if (!ok)
            break;
        Rgb rgb = ToRgb(frame, options.half);
        // Each frame gets its own 256-colour map: a fade passes through colours neither picture has.
        int colours = 256;
        ColorMapObject* map = GifMakeMapObject(256, nullptr);
        if (!map || GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours,
                                      rgb.red.data(), rgb.green.data(), rgb.blue.data(), indices.data(),
                                      map->Colors) != GIF_OK) {
            gif->Error = E_GIF_ERR_NOT_ENOUGH_MEM; // the quantizer fails only for want of memory
            ok = false;
        }
        // The delay is in range (the command line saw to it), so its two bytes hold it whole.
        const GifByteType control[] = {0x04, // leave the frame in place; no transparency
                                       static_cast<GifByteType>(options.delayCentiseconds & 0xFF),
                                       static_cast<GifByteType>((options.delayCentiseconds >> 8) & 0xFF), 0};
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, map) == GIF_OK;
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width) == GIF_OK;
        if (map)
            GifFreeMapObject(map);
    }
    error = gif->Error;
    int closeError = 0;
    if (EGifCloseFile(gif, &closeError) != GIF_OK && ok) {
        ok = false;
        error = closeError;
    }
    if (!ok) {
        return GifFailed(file, path, error);
    }
    if (!file.Commit()) {
        std::fprintf(stderr, "lumiblend-record: %s\n", file.Error().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::vector<std::string> operands;
    const tools::ToolOption table[] = {
        tools::NumberOption("frames", "N", "record N frames", options.frames, 1, MaxFrames),
        tools::NumberOption("delay", "N", "the delay between frames, in 1/100 s", options.delayCentiseconds,
                            1, MaxDelay),
        tools::FlagOption("half", "record at half the size, each 2x2 block of pixels averaged", options.half),
        tools::TextOption("pictures", "FOLDER",
                          "take bmp1.bmp and bmp2.bmp from FOLDER when no operand names the pictures",
                          options.pictures, "the current folder"),
        tools::TextOption("output", "FILE", "write the GIF to FILE", options.output),
    };
    const tools::ToolDescription tool{
        "lumiblend-record",
        "Run Lumiblend on an in-memory screen until it has shown N frames, press Esc,\n"
        "and write what it showed as a looping animated GIF. Needs no display.\n",
        table,
        "Exit status:\n"
        " 0  if the recording was written,\n"
        " 1  if the pictures' folder could not be entered, the program showed no frame,\n"
        "      or the GIF could not be written,\n"
        " 2  if the command line is wrong.\n",
        PictureOperandsUsage,
        &operands,
        2};
    if (const std::optional<int> exitCode = tools::ReadToolCommandLine(argc, argv, tool)) {
        return *exitCode;
    }

    // The output is made first, so that a file that cannot be written, or a FIFO that no one
    // reads, is reported at once, before the recording; a file appears under its name only once
    // the GIF is whole.
    tools::OutputFile file;
    if (!file.Open(options.output)) {
        std::fprintf(stderr, "lumiblend-record: %s\n", file.Error().c_str());
        return 1;
    }
    HeadlessRun run;
    const platform::NamedPictures pictures = HeadlessPictures(operands, options.pictures);
    if (!RunHeadless("lumiblend-record", pictures, options.frames,
                     static_cast<std::uint32_t>(options.delayCentiseconds) * 10, run))
        return 1;
    if (run.frames.empty()) {
        std::fprintf(stderr,
                     "lumiblend-record: the program showed no frame (exit code %d); "
                     "can the program load %s?\n",
                     run.exitCode, PicturesNamed(pictures).c_str());
        return 1;
    }
    if (!WriteGif(file, options.output, run.frames, options))
        return 1;
    std::printf("Recorded %zu frames to %s\n", run.frames.size(), platform::Quoted(options.output).c_str());
    std::printf("Frame rate on the in-memory screen, recording included: %.0f frames/s\n",
                static_cast<double>(run.presents) / run.seconds);
    return run.exitCode;
}
