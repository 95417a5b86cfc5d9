// KERNEL32's modules as the program sees them: its own module, and the bitmap resources a
// module may carry. Resource names, like the platform's, ignore case, and a number names the
// same resource as "#number".
#include "platform/kernel/modules.h"

#include <strings.h>

#include <utility>

namespace platform {

namespace {

struct BitmapResource {
    HMODULE module;
    std::string name;
    std::vector<std::uint8_t> bmpFile;
};

// A module is known by an address of the program's image, as a loaded module is.
const char programImage = 0;

std::vector<BitmapResource> resources;

std::string ResourceName(const char* name)
{
    return IS_INTRESOURCE(name) ? "#" + std::to_string(LOWORD(name)) : std::string(name);
}

BitmapResource* Find(HMODULE module, const std::string& name)
{
    for (BitmapResource& resource : resources) {
        if (resource.module == module && strcasecmp(resource.name.c_str(), name.c_str()) == 0) {
            return &resource;
        }
    }
    return nullptr;
}

} // namespace

HMODULE ProgramModule()
{
    return reinterpret_cast<HMODULE>(const_cast<char*>(&programImage));
}

std::span<const std::uint8_t> FindBitmapResource(HMODULE module, const char* name)
{
    if (name == nullptr) {
        return {};
    }
    const BitmapResource* resource = Find(module, ResourceName(name));
    return resource != nullptr ? std::span<const std::uint8_t>(resource->bmpFile)
                               : std::span<const std::uint8_t>();
}

void AddBitmapResource(HMODULE module, std::string name, std::vector<std::uint8_t> bmpFile)
{
    if (BitmapResource* existing = Find(module, name)) {
        existing->bmpFile = std::move(bmpFile);
        return;
    }
    resources.push_back({module, std::move(name), std::move(bmpFile)});
}

void RemoveBitmapResources()
{
    resources.clear();
}

} // namespace platform

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    // No other module is loaded by name.
    return lpModuleName == nullptr ? platform::ProgramModule() : nullptr;
}
