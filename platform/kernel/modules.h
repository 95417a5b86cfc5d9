// Modules and the bitmap resources they carry. The program's own module carries none; tests
// add some to see that a resource is preferred over a file of the same name.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

HMODULE ProgramModule();

// The bytes of a BMP file stored as a bitmap resource of that name; empty when there is none.
std::span<const std::uint8_t> FindBitmapResource(HMODULE module, const char* name);
void AddBitmapResource(HMODULE module, std::string name, std::vector<std::uint8_t> bmpFile);
void RemoveBitmapResources();

} // namespace platform
