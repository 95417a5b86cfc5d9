#include "platform/sdl/box/font.h"

#include "platform/kernel/diagnostics.h"
#include "platform/sdl/box/font_libraries.h"
#include "platform/sdl/box/text.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#ifdef __SANITIZE_ADDRESS__
// The leaks of libraries the SDL screen brings in, which no code of ours can free; the list is
// the program's one, kept here because this file is linked into every program on that screen.
// fontconfig 2.14 loses 288 bytes once while it parses its configuration (FcInit alone shows it),
// and without frame pointers in the library its leaks cannot be told apart by where they were
// made. The fontconfig objects made here are each held by an owner that destroys it, so none can
// leak unseen. libdbus keeps about a kilobyte of the session bus connection that SDL opens at
// start-up to ask for the screen saver's inhibition: SDL leaves the library initialised at exit,
// since other code in the process might still use it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

// Libraries stay loaded until the process ends: one unloaded earlier takes the pointers its own
// data held with it, and the names of its functions, so what it still owned shows up as a leak
// in an unknown module. Mesa's driver, loaded while SDL tries OpenGL and dropped when the
// software renderer is chosen instead, is one.
extern "C" int dlclose(void*)
{
    return 0;
}
#endif

namespace platform {

namespace {

using CharSet = std::unique_ptr<FcCharSet, decltype(&::FcCharSetDestroy)>;
using Pattern = std::unique_ptr<FcPattern, decltype(&::FcPatternDestroy)>;
using FontSet = std::unique_ptr<FcFontSet, decltype(&::FcFontSetDestroy)>;

std::string CodePoint(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

std::string FreeTypeError(const FontLibraries& calls, const std::string& what, FT_Error code)
{
    const char* text = calls.FT_Error_String(code);
    return std::string(what) + " (" +
           (text != nullptr ? std::string(text) : "FreeType error " + std::to_string(code)) + ")";
}

// Says which characters no font has, or that the ones there are spread over several fonts.
std::string NoFontFor(const FontLibraries& calls, std::u32string_view characters, const FcCharSet* anyFont,
                      int fontCount)
{
    if (fontCount == 0) {
        return "fontconfig finds no fonts on this system";
    }
    std::u32string missing;
    for (const char32_t c : characters) {
        if (IsDrawn(c) && !calls.FcCharSetHasChar(anyFont, c) && missing.find(c) == std::u32string::npos) {
            missing += c;
        }
    }
    if (missing.empty()) {
        return "no one scalable font has every character of the text";
    }
    std::string names;
    for (std::size_t i = 0; i < missing.size() && i < 8; ++i) {
        names += (i == 0 ? "" : ", ") + CodePoint(missing[i]);
    }
    if (missing.size() > 8) {
        names += ", ...";
    }
    return "no installed font has " + std::to_string(missing.size()) + " of the text's characters (" + names +
           ")";
}

} // namespace

bool FindFontCovering(std::u32string_view characters, FontChoice& choice, std::string& error,
                      FcConfig* config)
{
    const FontLibraries* calls = LoadedFontLibraries(error);
    if (calls == nullptr) {
        return false;
    }
    if (config == nullptr && !calls->FcInit()) {
        error = "fontconfig cannot load its configuration";
        return false;
    }
    // The characters a font must have: every one the text draws.
    const CharSet needed(calls->FcCharSetCreate(), calls->FcCharSetDestroy);
    for (const char32_t c : characters) {
        if (IsDrawn(c)) {
            calls->FcCharSetAddChar(needed.get(), c);
        }
    }
    const Pattern pattern(calls->FcPatternCreate(), calls->FcPatternDestroy);
    calls->FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    calls->FcPatternAddCharSet(pattern.get(), FC_CHARSET, needed.get());
    calls->FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    calls->FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Untrimmed: a font that has all the characters may come after fonts that together have
    // them, and trimming would drop it.
    const FontSet fonts(calls->FcFontSort(config, pattern.get(), FcFalse, nullptr, &result),
                        calls->FcFontSetDestroy);
    const CharSet anyFont(calls->FcCharSetCreate(), calls->FcCharSetDestroy);
    const int fontCount = fonts ? fonts->nfont : 0;
    for (int i = 0; i < fontCount; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcCharSet* has = nullptr;
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        int index = 0;
        if (calls->FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
            calls->FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        calls->FcCharSetMerge(anyFont.get(), has, nullptr);
        // Bitmap fonts come in a few sizes only, and the box's size follows the screen's.
        if (calls->FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
            !calls->FcCharSetIsSubset(needed.get(), has)) {
            continue;
        }
        calls->FcPatternGetInteger(font, FC_INDEX, 0, &index);
        choice.file = reinterpret_cast<const char*>(file);
        choice.index = index;
        return true;
    }
    error = NoFontFor(*calls, characters, anyFont.get(), fontCount);
    return false;
}

BoxFont::~BoxFont()
{
    if (face_ != nullptr) {
        calls_->FT_Done_Face(face_);
    }
    if (library_ != nullptr) {
        calls_->FT_Done_FreeType(library_);
    }
}

bool BoxFont::Open(const FontChoice& choice, int pixels, std::string& error)
{
    if (calls_ == nullptr) {
        calls_ = LoadedFontLibraries(error);
        if (calls_ == nullptr) {
            return false;
        }
    }
    if (library_ == nullptr) {
        if (const FT_Error code = calls_->FT_Init_FreeType(&library_); code != 0) {
            library_ = nullptr;
            error = FreeTypeError(*calls_, "FreeType cannot start", code);
            return false;
        }
    }
    if (face_ != nullptr) {
        calls_->FT_Done_Face(face_);
        face_ = nullptr;
        advances_.clear();
    }
    if (const FT_Error code = calls_->FT_New_Face(library_, choice.file.c_str(), choice.index, &face_);
        code != 0) {
        face_ = nullptr;
        error = FreeTypeError(*calls_, "cannot open the font " + Quoted(choice.file), code);
        return false;
    }
    if (const FT_Error code = calls_->FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)); code != 0) {
        error = FreeTypeError(*calls_, "cannot size the font " + Quoted(choice.file), code);
        return false;
    }
    const FT_Size_Metrics& metrics = face_->size->metrics;
    ascent_ = static_cast<int>((metrics.ascender + 63) >> 6);
    lineHeight_ = std::max(static_cast<int>((metrics.height + 63) >> 6),
                           ascent_ + static_cast<int>((-metrics.descender + 63) >> 6));
    return true;
}

bool BoxFont::Has(char32_t character) const
{
    return face_ != nullptr && calls_->FT_Get_Char_Index(face_, character) != 0;
}

long BoxFont::Advance(unsigned index)
{
    const auto known = advances_.find(index);
    if (known != advances_.end()) {
        return known->second;
    }
    long advance = 0;
    if (calls_->FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) == 0) {
        advance = face_->glyph->advance.x;
    }
    advances_.emplace(index, advance);
    return advance;
}

template <typename Glyph>
long BoxFont::Walk(std::u32string_view line, Glyph&& glyph)
{
    long pen = 0;
    unsigned previous = 0;
    for (const char32_t c : line) {
        const unsigned index = calls_->FT_Get_Char_Index(face_, c);
        if (previous != 0 && FT_HAS_KERNING(face_)) {
            FT_Vector kerning{};
            if (calls_->FT_Get_Kerning(face_, previous, index, FT_KERNING_DEFAULT, &kerning) == 0) {
                pen += kerning.x;
            }
        }
        glyph(index, pen);
        pen += Advance(index);
        previous = index;
    }
    return pen;
}

int BoxFont::Measure(std::u32string_view line)
{
    if (face_ == nullptr) {
        return 0;
    }
    return static_cast<int>((Walk(line, [](unsigned, long) {}) + 63) >> 6);
}

Coverage BoxFont::Draw(const std::vector<std::u32string>& lines, int width, bool centred)
{
    Coverage coverage;
    coverage.width = std::max(width, 1);
    coverage.height = std::max(static_cast<int>(lines.size()) * lineHeight_, 1);
    coverage.alpha.assign(
        static_cast<std::size_t>(coverage.width) * static_cast<std::size_t>(coverage.height), 0);
    if (face_ == nullptr) {
        return coverage;
    }
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const int baseline = static_cast<int>(row) * lineHeight_ + ascent_;
        const int left = centred ? std::max(0, (coverage.width - Measure(lines[row])) / 2) : 0;
        Walk(lines[row], [&](unsigned index, long pen) {
            if (calls_->FT_Load_Glyph(face_, index, FT_LOAD_RENDER) != 0) {
                return;
            }
            const FT_GlyphSlot slot = face_->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            const int x0 = left + static_cast<int>((pen + 32) >> 6) + slot->bitmap_left;
            const int y0 = baseline - slot->bitmap_top;
            const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
            for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
                const int ty = y0 + y;
                if (ty < 0 || ty >= coverage.height) {
                    continue;
                }
                // Rows are stored bottom-up when the pitch is negative.
                const int sourceRow = bitmap.pitch < 0 ? static_cast<int>(bitmap.rows) - 1 - y : y;
                const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(sourceRow) * pitch;
                for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
                    const int tx = x0 + x;
                    if (tx < 0 || tx >= coverage.width) {
                        continue;
                    }
                    unsigned value = 0;
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                        value = source[x] * 255u / std::max(bitmap.num_grays - 1, 1);
                    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                        value = (source[x / 8] >> (7 - x % 8) & 1) != 0 ? 255u : 0u;
                    }
                    std::uint8_t& target =
                        coverage
                            .alpha[static_cast<std::size_t>(ty) * static_cast<std::size_t>(coverage.width) +
                                   static_cast<std::size_t>(tx)];
                    target = static_cast<std::uint8_t>(std::max<unsigned>(target, value));
                }
            }
        });
    }
    return coverage;
}

} // namespace platform
