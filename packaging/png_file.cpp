// libpng's simplified interface: it reports every failure in the image record instead of
// jumping out of the caller, frees what it allocated, and removes a file it could not finish.
#include "packaging/png_file.h"

#include <png.h>

bool WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb,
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
    // A row stride of 0: rows follow each other without padding.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        reason = image.message;
        return false;
    }
    return true;
}
