// The failure box's font: one of the installed fonts, found through fontconfig, that has every
// character the box shows; drawn with FreeType into 8-bit coverage, which the box turns into
// textures. A font that lacks a character would draw an empty square in its place, so a text
// no font covers is an error, never a box with holes in it.
//
// Dependencies: fontconfig and FreeType; box/text's notion of a drawn character.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace platform {

struct FontChoice {
    std::string file;
    int index = 0; // the face in the file, as fontconfig and FreeType number them
};

// The first scalable font, in fontconfig's order of preference for a sans-serif text of these
// characters, that has every one of them (control characters aside). A null `config` is the
// process's own. False, with why in `error` (naming the characters no font has), when there is
// none.
bool FindFontCovering(std::u32string_view characters, FontChoice& choice, std::string& error,
                      FcConfig* config = nullptr);

// Lines drawn as 8-bit coverage, one byte a pixel, rows `width` bytes apart.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
};

class BoxFont {
public:
    BoxFont() = default;
    ~BoxFont();
    BoxFont(const BoxFont&) = delete;
    BoxFont& operator=(const BoxFont&) = delete;

    // The font at a size of `pixels` per em; false, with why in `error`, if it cannot be used.
    bool Open(const FontChoice& choice, int pixels, std::string& error);

    // The distance between two lines' baselines, and from a line's top to its baseline.
    int LineHeight() const { return lineHeight_; }
    int Ascent() const { return ascent_; }
    bool Has(char32_t character) const;

    // How wide the line is when drawn, in pixels.
    int Measure(std::u32string_view line);
    // The lines, one line height apart, each from the left edge (or centred, each on its own);
    // ink that falls outside `width` is cut off.
    Coverage Draw(const std::vector<std::u32string>& lines, int width, bool centred = false);

private:
    // Walks the glyphs of a line, calling `glyph` with each one's index and pen position in
    // 1/64 pixels; returns the pen's end.
    template <typename Glyph>
    long Walk(std::u32string_view line, Glyph&& glyph);
    long Advance(unsigned index);

    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    int lineHeight_ = 0;
    int ascent_ = 0;
    std::unordered_map<unsigned, long> advances_;
};

} // namespace platform
