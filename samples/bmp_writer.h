// Pictures drawn from code written as BMP files: a 24-bit bottom-up BMP with a
// BITMAPINFOHEADER, the kind every picture tool writes. The sample pictures and the tests'
// pictures are written with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace samples {

struct Rgb {
    std::uint8_t r, g, b;
};

// pixel(x, y) gives the colour with the top row as y = 0.
inline std::vector<std::uint8_t> BmpBytes(int width, int height,
                                          const std::function<Rgb(int x, int y)>& pixel)
{
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t dataOffset = 14 + 40;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> file(dataOffset + pixelBytes);
    // Little-endian whatever the machine.
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        file[at] = static_cast<std::uint8_t>(v);
        file[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, dataOffset);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, pixelBytes);
    put32(38, 2835); // 72 dots per inch
    put32(42, 2835);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &file[dataOffset + rowBytes * static_cast<std::uint32_t>(height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            row[x * 3] = c.b;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.r;
        }
    }
    return file;
}

} // namespace samples
