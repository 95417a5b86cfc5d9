// BMP files written from code, for tests that need a picture on disk or as a resource.
#pragma once

#include "samples/bmp_writer.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

using samples::BmpBytes;
using samples::Rgb;

inline std::vector<std::uint8_t> SolidBmp(int width, int height, Rgb colour)
{
    return BmpBytes(width, height, [colour](int, int) { return colour; });
}

// False when the file could not be written whole.
inline bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace test_support
