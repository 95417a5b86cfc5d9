// Writes the picture fuzzer's seeds into a folder: a small file of each kind and variant the
// decoders take (PNG of each colour type and depth, interlaced; JPEG baseline, progressive, grey,
// CMYK, with EXIF; WebP lossless and lossy; GIF plain, interlaced and transparent).
//
//   make_picture_seeds FOLDER
#include "tests/platform/pictures/picture_encoders.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace picture_test;

// Slanting bands made of blocks 3 pixels wide and 2 high: at (7, 5) the index is (2 + 2) % 6 = 4,
// colour 0xFF1040E0. Without alpha the top byte is forced to 0xFF, so 0x4020A040 becomes the
// opaque 0xFF20A040.
Pixels Drawing(int width, int height, bool alpha)
{
    const std::uint32_t colours[] = {0xFF000000, 0x80FFFFFF, 0xFFC03010, 0x4020A040, 0xFF1040E0, 0x00F0E020};
    Pixels pixels{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t colour = colours[(x / 3 + y / 2) % 6];
            pixels.argb.push_back(alpha ? colour : colour | 0xFF000000);
        }
    }
    return pixels;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // A folder that exists is accepted, and files of other names in it stay.
    std::filesystem::create_directories(folder);
    // Neither 19 nor 13 is a multiple of 8, so JPEG's 8x8 blocks at the right and bottom are
    // partly filled, and a row of 2-bit PNG samples takes 38 bits and ends inside its fifth byte.
    const Pixels plain = Drawing(19, 13, false), clear = Drawing(19, 13, true);
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds = {
        {"rgb.png", EncodePng(plain, {PngKind::Rgb})},
        {"rgba16-interlaced.png", EncodePng(clear, {PngKind::Rgba, 16, true})},
        {"grey2.png", EncodePng(plain, {PngKind::Grey, 2})},
        {"grey-alpha.png", EncodePng(clear, {PngKind::GreyAlpha})},
        {"palette4.png", EncodePng(clear, {PngKind::Palette, 4})},
        {"colour-key.png", EncodePng(clear, {PngKind::ColourKey})},
        {"baseline.jpg", EncodeJpeg(plain, {})},
        {"progressive-exif6.jpg", EncodeJpeg(plain, {JpegOptions::Colour::Rgb, true, 80, 6})},
        {"grey-exif8-be.jpg", EncodeJpeg(plain, {JpegOptions::Colour::Grey, false, 80, 8, true})},
        {"cmyk.jpg", EncodeJpeg(plain, {JpegOptions::Colour::Cmyk})},
        {"lossless.webp", EncodeWebp(clear, true, true)},
        {"lossy.webp", EncodeWebp(plain, false, false)},
        {"plain.gif", EncodeGif(plain, {})},
        {"interlaced-transparent.gif", EncodeGif(plain, {.interlaced = true, .transparentIndex = 1})},
        {"placed-two-frames.gif",
         EncodeGif(plain, {.left = 3, .top = 2, .screenWidth = 24, .screenHeight = 16, .secondFrame = true})},
    };
    for (const auto& [name, bytes] : seeds) {
        // Binary mode keeps bytes that look like line ends from being translated on systems that
        // do so.
        std::ofstream file(folder / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A file that could not be opened is caught here too, as writing to it sets the stream's
        // failure state. Seeds written before it stay in the folder.
        if (!file) {
            std::fprintf(stderr, "make_picture_seeds: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
