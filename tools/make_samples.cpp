// Writes the two sample pictures as 640x480 24-bit BMP files, bmp1.bmp and bmp2.bmp.
//
//   lumiblend_make_samples OUTPUT_DIRECTORY
#include "samples/bmp_writer.h"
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

bool WriteBmp(const std::string& path, const samples::Image& image)
{
    // A touch of tone mapping keeps bright highlights from clipping flat.
    auto channel = [](double v) {
        // The curve is scaled so that 0 gives 0 and 1 gives 255, lifting the middle: 0.5 becomes
        // about 0.69, stored as 176. The clamp holds values outside 0 to 1 at the ends, so the
        // cast cannot wrap.
        return static_cast<std::uint8_t>(
            std::lround(255 * std::clamp((1 - std::exp(-v * 1.6)) / (1 - std::exp(-1.6)), 0.0, 1.0)));
    };
    const std::vector<std::uint8_t> file = samples::BmpBytes(Width, Height, [&](int x, int y) {
        const samples::Colour& c = image[y * Width + x];
        return samples::Rgb{channel(c.r), channel(c.g), channel(c.b)};
    });
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    // Output is buffered, so a full disk may show only at fclose. Closing comes first in the
    // return so that a short write still releases the file.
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
    // Holding functions rather than images means each picture is made only when its turn to be
    // written comes.
    const struct {
        const char* name;
        samples::Image (*make)();
    } pictures[] = {
        {"bmp1.bmp", samples::MountainLake},
        {"bmp2.bmp", samples::RingedPlanet},
    };
    for (const auto& picture : pictures) {
        const std::string path = directory + "/" + picture.name;
        // fopen creates no folders, so the directory must already exist. A failure on the second
        // picture leaves the first in place.
        if (!WriteBmp(path, picture.make())) {
            std::fprintf(stderr, "lumiblend_make_samples: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
