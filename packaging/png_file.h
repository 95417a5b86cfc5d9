// Writes pictures as PNG files, with Debian's libpng: 8-bit RGB, no alpha. A write that fails
// leaves no file behind and says why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// Writes width x height pixels, `rgb` holding rows top first, three bytes (red, green, blue) a
// pixel, width * 3 bytes a row. On failure returns false and sets `reason` to a few words.
bool WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb,
              std::string& reason);

// WritePng into a file it makes: a file already at `path`, even one another program makes at
// the same moment, is left as it is, and false returned with `exists` set.
bool WriteNewPng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb,
                 bool& exists, std::string& reason);
