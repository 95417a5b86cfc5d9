// Writes pictures as PNG files, with Debian's libpng: 8-bit RGB, no alpha. The file is made in
// memory and written with our own calls (whole_file/), so that a failure says what the system
// said ("No space left on device"), and a write that fails leaves no file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The PNG file of width x height pixels, `rgb` holding rows top first, three bytes (red, green,
// blue) a pixel, width * 3 bytes a row. On failure returns false and sets `reason` to a few words.
bool EncodePng(int width, int height, std::span<const std::uint8_t> rgb, std::vector<std::uint8_t>& png,
               std::string& reason);

// Writes all of `bytes` to the descriptor, going on after short writes and interruptions. On
// failure returns false with `reason` the system's words for the error.
bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes, std::string& reason);

// How a file's bytes go into the descriptor opened for it: WriteAll, or a test's stand-in that
// fails or stops part-way.
using ByteWriter =
    std::function<bool(int descriptor, std::span<const std::uint8_t> bytes, std::string& reason)>;

// EncodePng into the file at `path`, replacing one there once whole. On failure returns false
// with `reason`.
bool WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb,
              std::string& reason);
