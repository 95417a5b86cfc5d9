// Writes the two sample pictures as 640x480 24-bit BMP files, bmp1.bmp and bmp2.bmp.
//
//   make_samples OUTPUT_DIRECTORY
#include "samples/sample_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using samples::Height;
using samples::Width;

// A 24-bit bottom-up BMP with a BITMAPINFOHEADER.
bool WriteBmp(const std::string& path, const samples::Image& image)
{
    const std::uint32_t rowBytes = Width * 3;  // 1920: already a multiple of four
    const std::uint32_t pixelBytes = rowBytes * Height;
    const std::uint32_t offset = 14 + 40;
    std::vector<std::uint8_t> file(offset + pixelBytes);
    auto put16 = [&](std::size_t at, std::uint16_t v) { file[at] = v & 0xFF; file[at + 1] = v >> 8; };
    auto put32 = [&](std::size_t at, std::uint32_t v) { for (int i = 0; i < 4; ++i) file[at + i] = (v >> (8 * i)) & 0xFF; };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, offset + pixelBytes);
    put32(10, offset);
    put32(14, 40);
    put32(18, Width);
    put32(22, Height);
    put16(26, 1);
    put16(28, 24);
    put32(34, pixelBytes);
    put32(38, 2835);  // 72 dots per inch
    put32(42, 2835);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = &file[offset + static_cast<std::size_t>(Height - 1 - y) * rowBytes];
        for (int x = 0; x < Width; ++x) {
            const samples::Colour& c = image[y * Width + x];
            // A touch of tone mapping keeps bright highlights from clipping flat.
            auto channel = [](double v) {
                return static_cast<std::uint8_t>(std::lround(255 * std::clamp((1 - std::exp(-v * 1.6)) / (1 - std::exp(-1.6)), 0.0, 1.0)));
            };
            row[3 * x + 0] = channel(c.b);
            row[3 * x + 1] = channel(c.g);
            row[3 * x + 2] = channel(c.r);
        }
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    const struct { const char* name; samples::Image (*make)(); } pictures[] = {
        {"bmp1.bmp", samples::MountainLake},
        {"bmp2.bmp", samples::RingedPlanet},
    };
    for (const auto& picture : pictures) {
        const std::string path = directory + "/" + picture.name;
        if (!WriteBmp(path, picture.make())) {
            std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
