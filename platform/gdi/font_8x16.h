// The font TextOutA draws with: one 8x16 bitmap glyph per printable ASCII character.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int GlyphWidth = 8;
inline constexpr int GlyphHeight = 16;

// One byte per pixel row, top first; bit 7 is the leftmost column.
using Glyph = std::array<std::uint8_t, GlyphHeight>;

// The glyph of a character; one outside 0x20..0x7E gets an empty box, so it shows.
const Glyph& GlyphOf(unsigned char character);

} // namespace platform
