/*
 * Wraps dlopen and dlsym so that a failure gives null and puts the loader's own reason in `error`.
 */
#include "platform/pictures/image_libraries.h"

#include <dlfcn.h>

namespace platform {
namespace {

std::string LoaderSaid()
{
    const char* said = dlerror();
    return said != nullptr ? said : "no reason given";
}

} // namespace

void* OpenImageLibrary(const char* file, const char* library, std::string& error)
{
    // RTLD_NOW makes an unresolved symbol fail here, not midway through a decode.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = std::string("cannot load ") + library + " (" + LoaderSaid() + ")";
    }
    return handle;
}

void* FindImageLibraryCall(void* handle, const char* name, const char* library, std::string& error)
{
    // Clears any older message, so a failed lookup reports its own.
    dlerror();
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        error = std::string("cannot load ") + library + " (" + LoaderSaid() + ")";
    }
    return address;
}

} // namespace platform
