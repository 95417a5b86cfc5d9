// libpng's simplified interface, into memory: it reports every failure in the image record
// instead of jumping out of the caller, and frees what it allocated. Writing the bytes is ours,
// since libpng's own file writing reports any failure as "Write Error".
#include "png/png_file.h"

#include "whole_file/whole_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>

bool EncodePng(int width, int height, std::span<const std::uint8_t> rgb, std::vector<std::uint8_t>& png,
               std::string& reason)
{
    if (width <= 0 || height <= 0) {
        reason = "the picture has no pixels";
        return false;
    }
    if (rgb.size() != static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3) {
        reason = "the pixels do not match the picture's size";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Room for the largest file these pixels can make, so that one pass always fits.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    png.resize(size);
    // A row stride of 0: rows follow each other without padding.
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
        reason = image.message;
        png.clear();
        return false;
    }
    png.resize(size);
    return true;
}

bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes, std::string& reason)
{
    if (whole_file::WriteAll(descriptor, bytes.data(), bytes.size())) {
        return true;
    }
    reason = std::strerror(errno);
    return false;
}

bool WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb,
              std::string& reason)
{
    std::vector<std::uint8_t> png;
    if (!EncodePng(width, height, rgb, png, reason)) {
        return false;
    }
    reason.clear();
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    whole_file::WholeFile file;
    if (!file.Create(folder, path.filename().string()) || !WriteAll(file.Descriptor(), png, reason) ||
        !file.Finish() || !file.Replace()) {
        if (reason.empty()) {
            reason = std::strerror(errno);
        }
        return false;
    }
    return true;
}
