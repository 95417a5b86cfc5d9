// libpng's simplified interface: it reports every failure in the image record instead of
// jumping out of the caller, and frees what it allocated. The file is opened here, so that a
// new one can be claimed by its name, and removed here when it cannot be finished.
#include "packaging/png_file.h"

#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool Write(const std::filesystem::path& path, int openFlags, int width, int height,
           std::span<const std::uint8_t> rgb, bool& exists, std::string& reason)
{
    exists = false;
    if (width <= 0 || height <= 0) {
        reason = "the picture has no pixels";
        return false;
    }
    if (rgb.size() != static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3) {
        reason = "the pixels do not match the picture's size";
        return false;
    }
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | openFlags, 0666);
    if (descriptor < 0) {
        exists = errno == EEXIST;
        reason = std::strerror(errno);
        return false;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        close(descriptor);
        unlink(path.c_str());
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0: rows follow each other without padding.
    bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
    if (!written) {
        reason = image.message;
    } else if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        reason = std::strerror(errno);
        written = false;
    }
    // Closing is the last chance for the system to say the data did not all go.
    if (std::fclose(file) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    if (!written) {
        unlink(path.c_str());
    }
    return written;
}

} // namespace

bool WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb,
              std::string& reason)
{
    bool exists = false;
    return Write(path, O_TRUNC, width, height, rgb, exists, reason);
}

bool WriteNewPng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb,
                 bool& exists, std::string& reason)
{
    return Write(path, O_EXCL, width, height, rgb, exists, reason);
}
