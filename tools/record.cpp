// lumiblend-record: runs Lumiblend on the in-memory screen for a number of frames, then presses
// Esc, and writes what the screen showed as an animated GIF. Headless: it needs no display.
//
//   lumiblend-record [--frames N (at most 512)] [--output FILE] [--pictures DIR] [--delay CENTISECONDS] [--half]
//
// The program's clock moves by the GIF's frame delay on every frame shown, so the frame-rate
// figure in the recording is the pace at which the recording plays. The rate at which this
// machine composed the frames is printed at the end.
#include "tools/headless.h"

#include <fcntl.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every frame is kept in memory until the GIF is written: 600 KB each.
constexpr int MaxFrames = 512;

struct Options {
    int frames = 128;  // two full fade cycles
    std::string output = "lumiblend.gif";
    std::string pictures = ".";
    int delayCentiseconds = 4;
    bool half = false;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--frames" && hasValue) {
            options.frames = std::atoi(argv[++i]);
        } else if (argument == "--output" && hasValue) {
            options.output = argv[++i];
        } else if (argument == "--pictures" && hasValue) {
            options.pictures = argv[++i];
        } else if (argument == "--delay" && hasValue) {
            options.delayCentiseconds = std::atoi(argv[++i]);
        } else if (argument == "--half") {
            options.half = true;
        } else {
            return false;
        }
    }
    return options.frames > 0 && options.frames <= MaxFrames && options.delayCentiseconds > 0;
}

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
                    const Rgb8 p = WidenPixel(frame.At(x * step + dx, y * step + dy), frame.format);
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

bool WriteGif(const std::string& path, const std::vector<platform::ScreenFrame>& frames, const Options& options)
{
    int error = 0;
    // Opened here rather than by giflib, which would make the file readable by its owner alone.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    GifFileType* gif = file >= 0 ? EGifOpenFileHandle(file, &error) : nullptr;
    if (file < 0) error = E_GIF_ERR_OPEN_FAILED;
    if (!gif) {
        std::fprintf(stderr, "lumiblend-record: cannot write %s: %s\n", path.c_str(), GifErrorString(error));
        return false;
    }
    EGifSetGifVersion(gif, true);
    const int width = frames.front().width / (options.half ? 2 : 1);
    const int height = frames.front().height / (options.half ? 2 : 1);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_OK;

    // Loop for ever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
        && EGifPutExtensionBlock(gif, 11, netscape) == GIF_OK
        && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK
        && EGifPutExtensionTrailer(gif) == GIF_OK;

    std::vector<GifByteType> indices(static_cast<std::size_t>(width) * height);
    for (const platform::ScreenFrame& frame : frames) {
        if (!ok) break;
        Rgb rgb = ToRgb(frame, options.half);
        // Each frame gets its own 256-colour map: a fade passes through colours neither picture has.
        int colours = 256;
        ColorMapObject* map = GifMakeMapObject(256, nullptr);
        ok = map && GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours,
                                      rgb.red.data(), rgb.green.data(), rgb.blue.data(), indices.data(),
                                      map->Colors) == GIF_OK;
        const GifByteType control[] = {
            0x04,  // leave the frame in place; no transparency
            static_cast<GifByteType>(options.delayCentiseconds & 0xFF),
            static_cast<GifByteType>(options.delayCentiseconds >> 8), 0};
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK
            && EGifPutImageDesc(gif, 0, 0, width, height, false, map) == GIF_OK;
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width) == GIF_OK;
        if (map) GifFreeMapObject(map);
    }
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (!ok) std::fprintf(stderr, "lumiblend-record: writing %s failed\n", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--frames N (1..%d)] [--output FILE] [--pictures DIR] [--delay CENTISECONDS] [--half]\n",
                     argv[0], MaxFrames);
        return 2;
    }
    HeadlessRun run;
    if (!RunHeadless("lumiblend-record", options.pictures, options.frames,
                     static_cast<std::uint32_t>(options.delayCentiseconds * 10), run))
        return 1;
    if (run.frames.empty()) {
        std::fprintf(stderr, "lumiblend-record: the program showed no frame (exit code %d); "
                             "are bmp1.bmp and bmp2.bmp in %s?\n", run.exitCode, options.pictures.c_str());
        return 1;
    }
    if (!WriteGif(options.output, run.frames, options))
        return 1;
    std::printf("Recorded %zu frames to %s\n", run.frames.size(), options.output.c_str());
    std::printf("Frame rate on the in-memory screen, recording included: %.0f frames/s\n",
                static_cast<double>(run.presents) / run.seconds);
    return run.exitCode;
}
