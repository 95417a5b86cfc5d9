// Draws the program's icon from its two sample pictures: the first above the diagonal, the
// second below it, fading into each other across a band as the program fades them. Each picture
// gives its centred square, scaled down to the icon's size.
//
//   lumiblend_make_icons BMP1 BMP2 OUTPUT_DIRECTORY SIZE...
//
// writes OUTPUT_DIRECTORY/SIZExSIZE/lumiblend.png for each size, as the icon theme lays them out.
#include "png/png_file.h"
#include "platform/bmp/bmp_reader.h"
#include "platform/bmp/resample.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::optional<platform::Picture> ReadPicture(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lumiblend_make_icons: %s: cannot be opened\n", path);
        return std::nullopt;
    }
    platform::BmpReading reading =
        platform::ReadBmp(std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}});
    if (!reading.picture)
        std::fprintf(stderr, "lumiblend_make_icons: %s: %s\n", path,
                     platform::Describe(reading.rejection).c_str());
    return std::move(reading.picture);
}

// The picture's centred square at size x size, 0x00RRGGBB.
std::vector<std::uint32_t> Square(const platform::Picture& picture, int size)
{
    const int side = std::min(picture.width, picture.height);
    const platform::PixelRect centre{(picture.width - side) / 2, (picture.height - side) / 2, side, side};
    std::vector<std::uint32_t> square(static_cast<std::size_t>(size) * size);
    platform::ResamplePicture(picture.pixels.data(), picture.width, picture.height, picture.width, centre,
                              square.data(), size, size, size);
    return square;
}

std::vector<std::uint8_t> DrawIcon(const platform::Picture& first, const platform::Picture& second, int size)
{
    const std::vector<std::uint32_t> above = Square(first, size), below = Square(second, size);
    std::vector<std::uint8_t> rgb(above.size() * 3);
    // The weight of the second picture, 0..256, rises across a band centred on the diagonal
    // from bottom left to top right, half the side wide along each axis.
    const int band = std::max(size / 4, 1);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int across = x + y + 1 - size; // negative above the diagonal
            const int weight = std::clamp((across + band) * 128 / band, 0, 256);
            const std::size_t at = static_cast<std::size_t>(y) * size + x;
            for (int channel = 0; channel < 3; ++channel) {
                const int shift = 16 - 8 * channel;
                const int a = static_cast<int>(above[at] >> shift & 0xFF),
                          b = static_cast<int>(below[at] >> shift & 0xFF);
                rgb[at * 3 + channel] =
                    static_cast<std::uint8_t>((a * (256 - weight) + b * weight + 128) >> 8);
            }
        }
    }
    return rgb;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s BMP1 BMP2 OUTPUT_DIRECTORY SIZE...\n", argv[0]);
        return 2;
    }
    const std::optional<platform::Picture> first = ReadPicture(argv[1]), second = ReadPicture(argv[2]);
    if (!first || !second)
        return 1;
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "lumiblend_make_icons: %s is not an icon size\n", argv[i]);
            return 2;
        }
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[3]) / name;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::string reason;
        if (error ||
            !WritePng(folder / "lumiblend.png", size, size, DrawIcon(*first, *second, size), reason)) {
            std::fprintf(stderr, "lumiblend_make_icons: cannot write %s: %s\n",
                         (folder / "lumiblend.png").c_str(),
                         error ? error.message().c_str() : reason.c_str());
            return 1;
        }
    }
    return 0;
}
