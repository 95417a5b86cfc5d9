// fontconfig and FreeType opened by name: a missing library, or one that lacks a function the box
// calls, is a reason in words, and a table already open stays whole.
#include "platform/sdl/box/font_libraries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::FontLibraries;
using platform::FontLibraryFiles;

TEST(FontLibraries, OpensBothAndFindsEveryFunction)
{
    FontLibraries libraries;
    std::string error;
    ASSERT_TRUE(libraries.Open(FontLibraryFiles{}, error)) << error;
// Expanded once for each name in the two call lists, so a function added to a list is checked here
// with no edit; #name puts its name in the failure text.
#define LUMIBLEND_EXPECT_FOUND(name) EXPECT_NE(libraries.name, nullptr) << #name;
    LUMIBLEND_FONTCONFIG_CALLS(LUMIBLEND_EXPECT_FOUND)
    LUMIBLEND_FREETYPE_CALLS(LUMIBLEND_EXPECT_FOUND)
#undef LUMIBLEND_EXPECT_FOUND
    FT_Library library = nullptr;
    // FreeType returns 0 for success. Calling through the table shows that the pointers work, not
    // merely that they are set.
    ASSERT_EQ(libraries.FT_Init_FreeType(&library), 0);
    EXPECT_EQ(libraries.FT_Done_FreeType(library), 0);
}

TEST(FontLibraries, SaysWhichLibraryCannotBeLoadedAndWhy)
{
    // The files are named in the order fontconfig, FreeType. The third case gives FreeType's file
    // for both: it loads, but has no FcInit, so the reason is the missing symbol and the blame
    // still falls on fontconfig.
    const struct {
        const char* name;
        FontLibraryFiles files;
        std::string starts;
        std::string says;
    } cases[] = {
        {"no fontconfig",
         {"libno-such-font-library.so.1", "libfreetype.so.6"},
         "cannot load fontconfig (",
         "libno-such-font-library.so.1: cannot open shared object file"},
        {"no FreeType",
         {"libfontconfig.so.1", "libno-such-font-library.so.6"},
         "cannot load FreeType (",
         "libno-such-font-library.so.6: cannot open shared object file"},
        {"a library without the functions",
         {"libfreetype.so.6", "libfreetype.so.6"},
         "cannot load fontconfig (",
         "undefined symbol: FcInit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontLibraries libraries;
        std::string error;
        EXPECT_FALSE(libraries.Open(c.files, error));
        // rfind from position 0 can match only at the start, so this is a test of the prefix.
        EXPECT_EQ(error.rfind(c.starts, 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // One pointer from each library: a failed open leaves neither half set, even where only
        // the other library was missing.
        EXPECT_EQ(libraries.FcInit, nullptr);
        EXPECT_EQ(libraries.FT_Error_String, nullptr);
    }
}

TEST(FontLibraries, AFailedOpenLeavesAnOpenTableWhole)
{
    FontLibraries libraries;
    std::string error;
    ASSERT_TRUE(libraries.Open(FontLibraryFiles{}, error)) << error;
    // Only the second name is bad, so a table overwritten or cleared before both libraries had
    // loaded would show here.
    EXPECT_FALSE(libraries.Open({"libfontconfig.so.1", "libno-such-font-library.so.6"}, error));
    ASSERT_NE(libraries.FcInit, nullptr);
    // The call needs fontconfig still loaded; a pointer kept after its library was closed would
    // pass the null check above.
    EXPECT_TRUE(libraries.FcInit());
}

TEST(LoadedFontLibraries, IsOneTableForTheProcess)
{
    std::string error;
    const FontLibraries* first = platform::LoadedFontLibraries(error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(platform::LoadedFontLibraries(error), first);
    EXPECT_NE(first->FcFontSort, nullptr);
}

} // namespace
