// fontconfig and FreeType, opened only when a failure box is shown: the program does not link
// them, so a normal start loads neither. Their headers give the types and constants; the
// functions the box calls are looked up by name in the libraries' stable sonames.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

// Every function the box calls, as X(name); the table holds one pointer of each one's own type.
#define LUMIBLEND_FONTCONFIG_CALLS(X)                                                                        \
    X(FcInit)                                                                                                \
    X(FcCharSetCreate)                                                                                       \
    X(FcCharSetDestroy)                                                                                      \
    X(FcCharSetAddChar)                                                                                      \
    X(FcCharSetHasChar)                                                                                      \
    X(FcCharSetMerge)                                                                                        \
    X(FcCharSetIsSubset)                                                                                     \
    X(FcPatternCreate)                                                                                       \
    X(FcPatternDestroy)                                                                                      \
    X(FcPatternAddString)                                                                                    \
    X(FcPatternAddCharSet)                                                                                   \
    X(FcPatternGetCharSet)                                                                                   \
    X(FcPatternGetString)                                                                                    \
    X(FcPatternGetBool)                                                                                      \
    X(FcPatternGetInteger)                                                                                   \
    X(FcConfigSubstitute)                                                                                    \
    X(FcDefaultSubstitute)                                                                                   \
    X(FcFontSort)                                                                                            \
    X(FcFontSetDestroy)

#define LUMIBLEND_FREETYPE_CALLS(X)                                                                          \
    X(FT_Init_FreeType)                                                                                      \
    X(FT_Done_FreeType)                                                                                      \
    X(FT_New_Face)                                                                                           \
    X(FT_Done_Face)                                                                                          \
    X(FT_Set_Pixel_Sizes)                                                                                    \
    X(FT_Get_Char_Index)                                                                                     \
    X(FT_Get_Kerning)                                                                                        \
    X(FT_Load_Glyph)                                                                                         \
    X(FT_Error_String)

namespace platform {

// The files opened, by soname: the ABI the headers describe.
struct FontLibraryFiles {
    const char* fontconfig = "libfontconfig.so.1";
    const char* freetype = "libfreetype.so.6";
};

class FontLibraries {
public:
    FontLibraries() = default;
    ~FontLibraries();
    FontLibraries(const FontLibraries&) = delete;
    FontLibraries& operator=(const FontLibraries&) = delete;

    // Opens both files and finds every function; false, with why in `error` (the library and
    // what the dynamic loader said), when either is missing or lacks one of them.
    bool Open(const FontLibraryFiles& files, std::string& error);

#define LUMIBLEND_FONT_CALL(name) decltype(&::name) name = nullptr;
    LUMIBLEND_FONTCONFIG_CALLS(LUMIBLEND_FONT_CALL)
    LUMIBLEND_FREETYPE_CALLS(LUMIBLEND_FONT_CALL)
#undef LUMIBLEND_FONT_CALL

private:
    void* fontconfig_ = nullptr;
    void* freetype_ = nullptr;
};

// The process's own, opened on the first call and kept until the process ends (fontconfig's
// configuration and FreeType's faces live in them); null, with why in `error`, when they cannot
// be opened. Safe to call from any thread.
const FontLibraries* LoadedFontLibraries(std::string& error);

} // namespace platform
