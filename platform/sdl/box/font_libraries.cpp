/*
 * Opens two shared libraries at run time and fills a table of function pointers from them. Open
 * works on a local table: it opens both handles, resolves each name in the X-macro lists, and only
 * then moves the result into the object. LoadedFontLibraries does that once per process and hands
 * out either the one shared table or the stored reason for failing.
 */
#include "platform/sdl/box/font_libraries.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

namespace platform {

namespace {

std::string LoaderSaid()
{
    const char* said = dlerror();
    return said != nullptr ? said : "no reason given";
}

// Opens the file, or says which library could not be loaded and why.
void* OpenLibrary(const char* file, const char* library, std::string& error)
{
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = std::string("cannot load ") + library + " (" + LoaderSaid() + ")";
    }
    return handle;
}

template <typename Function>
bool Find(void* handle, const char* name, const char* library, Function& function, std::string& error)
{
    // Drops an error left by an earlier loader call, so that the reason reported below belongs to
    // this dlsym.
    dlerror();
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        error = std::string("cannot load ") + library + " (" + LoaderSaid() + ")";
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}

} // namespace

FontLibraries::~FontLibraries()
{
    if (freetype_ != nullptr) {
        dlclose(freetype_);
    }
    if (fontconfig_ != nullptr) {
        dlclose(fontconfig_);
    }
}

bool FontLibraries::Open(const FontLibraryFiles& files, std::string& error)
{
    // Each early return below, those inside the macros included, leaves this local's destructor to
    // close whatever it has opened. After the swaps it holds this object's former handles, so
    // those are closed instead.
    FontLibraries opened;
    opened.fontconfig_ = OpenLibrary(files.fontconfig, "fontconfig", error);
    if (opened.fontconfig_ == nullptr) {
        return false;
    }
    opened.freetype_ = OpenLibrary(files.freetype, "FreeType", error);
    if (opened.freetype_ == nullptr) {
        return false;
    }
// The name serves twice: as the string to look up and as the member that receives the address.
#define LUMIBLEND_FIND(name, handle, library)                                                                \
    if (!Find(opened.handle, #name, library, opened.name, error)) {                                          \
        return false;                                                                                        \
    }
#define LUMIBLEND_FIND_FONTCONFIG(name) LUMIBLEND_FIND(name, fontconfig_, "fontconfig")
#define LUMIBLEND_FIND_FREETYPE(name) LUMIBLEND_FIND(name, freetype_, "FreeType")
    LUMIBLEND_FONTCONFIG_CALLS(LUMIBLEND_FIND_FONTCONFIG)
    LUMIBLEND_FREETYPE_CALLS(LUMIBLEND_FIND_FREETYPE)
#undef LUMIBLEND_FIND_FREETYPE
#undef LUMIBLEND_FIND_FONTCONFIG
#undef LUMIBLEND_FIND
    // Only a whole table replaces what this one held: a failure above leaves it as it was.
#define LUMIBLEND_TAKE(name) name = opened.name;
    LUMIBLEND_FONTCONFIG_CALLS(LUMIBLEND_TAKE)
    LUMIBLEND_FREETYPE_CALLS(LUMIBLEND_TAKE)
#undef LUMIBLEND_TAKE
    std::swap(fontconfig_, opened.fontconfig_);
    std::swap(freetype_, opened.freetype_);
    return true;
}

const FontLibraries* LoadedFontLibraries(std::string& error)
{
    static FontLibraries* libraries = nullptr;
    static std::string failure;
    static std::once_flag opened;
    std::call_once(opened, [] {
        // Never closed: fontconfig keeps its configuration, and FreeType its faces, in them.
        auto* candidate = new FontLibraries;
        if (candidate->Open(FontLibraryFiles{}, failure)) {
            libraries = candidate;
        } else {
            delete candidate;
        }
    });
    // A failed opening is not tried again: later callers get the same null and the same stored
    // reason.
    if (libraries == nullptr) {
        error = failure;
    }
    return libraries;
}

} // namespace platform
