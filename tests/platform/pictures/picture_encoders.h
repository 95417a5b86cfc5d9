// Picture files of every kind the reader takes, written from code by each kind's own library, so
// that a test holds the pixels a file must give beside the file itself.
#pragma once

#include <cstdint>
#include <vector>

namespace picture_test {

// Pixels top row first, each 0xAARRGGBB; a kind without alpha takes the colour alone.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

enum class PngKind { Rgb, Rgba, Grey, GreyAlpha, Palette, ColourKey };

struct PngOptions {
    PngKind kind = PngKind::Rgb;
    int depth = 8; // 1, 2, 4 and 8 for grey and palettes; 8 or 16 otherwise
    bool interlaced = false;
};

// Grey kinds take each pixel's green as its grey. A palette holds the picture's colours with
// their alpha in a tRNS chunk; ColourKey marks the pixels of alpha 0 by one colour, black
// everywhere else, named in tRNS. 16-bit channels hold each 8-bit value times 257.
std::vector<std::uint8_t> EncodePng(const Pixels& pixels, PngOptions options);

struct JpegOptions {
    enum class Colour { Rgb, Grey, Cmyk } colour = Colour::Rgb;
    bool progressive = false;
    int quality = 95;
    int orientation = 0; // written as EXIF when not 0
    bool bigEndianExif = false;
    // A progressive grey picture in as many scans as the format allows: each AC coefficient
    // band alone, refined a bit at a time, 631 scans.
    bool everyScan = false;
};

// CMYK is written as Adobe's applications write it, marked by their APP14 segment and inverted.
std::vector<std::uint8_t> EncodeJpeg(const Pixels& pixels, JpegOptions options);

std::vector<std::uint8_t> EncodeWebp(const Pixels& pixels, bool lossless, bool alpha);

struct GifOptions {
    bool interlaced = false;
    int transparentIndex = -1;             // a colour table index shown as transparent
    int left = 0, top = 0;                 // the first frame's place on a screen of `screen` size
    int screenWidth = 0, screenHeight = 0; // 0: the frame's own
    bool secondFrame = false;              // a white frame after the first, which must not be shown
};

// Each pixel's colour must be one of at most 256; an index per distinct colour, in order of
// first appearance.
std::vector<std::uint8_t> EncodeGif(const Pixels& pixels, GifOptions options);

// The pixels as a viewer shows them: colour put over black by its alpha.
std::vector<std::uint32_t> OverBlack(const std::vector<std::uint32_t>& argb);

} // namespace picture_test
