#include "platform/sdl/screenshot.h"

#include "packaging/png_file.h"
#include "platform/sdl/convert.h"

#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

// Far more shots than anyone takes in one second; beyond it something else is wrong.
constexpr int MostNamesTried = 1000;

// The name for the attempt: the plain name first, then -2, -3, ...
std::string NumberedName(const std::string& name, int attempt)
{
    if (attempt == 1) {
        return name;
    }
    const std::string::size_type dot = name.rfind('.');
    return name.substr(0, dot) + "-" + std::to_string(attempt) + name.substr(dot);
}

} // namespace

std::string ScreenshotFileName(std::time_t time)
{
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        local = std::tm{};
    }
    char name[64];
    std::strftime(name, sizeof name, "lumiblend-%Y%m%d-%H%M%S.png", &local);
    return name;
}

fs::path ScreenshotFolder(const char* picturesFolder)
{
    fs::path folder = ".";
    std::error_code error;
    if (picturesFolder != nullptr && picturesFolder[0] != '\0' && fs::is_directory(picturesFolder, error)) {
        folder = picturesFolder;
    }
    fs::path absolute = fs::absolute(folder, error).lexically_normal();
    if (error) {
        return folder;
    }
    // No trailing separator, so that names joined to it read plainly.
    return absolute.has_filename() ? absolute : absolute.parent_path();
}

ScreenshotResult WriteScreenshot(const ScreenPicture& picture, const fs::path& folder, std::time_t time)
{
    ScreenshotResult result;
    if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) {
        result.error = "no picture is shown yet";
        return result;
    }
    if (picture.format.redMask != 0xF800 || picture.format.greenMask != 0x07E0 ||
        picture.format.blueMask != 0x001F) {
        result.error = "the picture is not in the 5-6-5 layout";
        return result;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width) *
                                  static_cast<std::size_t>(picture.height) * 3);
    ConvertRgb565ToRgb888(picture.pixels, picture.pitch, rgb.data(), std::ptrdiff_t{picture.width} * 3,
                          picture.width, picture.height);

    // The name is claimed by creating the file, so that a shot never replaces one that exists,
    // even one another program makes at the same moment.
    const std::string name = ScreenshotFileName(time);
    for (int attempt = 1; attempt <= MostNamesTried; ++attempt) {
        const fs::path path = folder / NumberedName(name, attempt);
        bool exists = false;
        std::string reason;
        if (WriteNewPng(path, picture.width, picture.height, rgb, exists, reason)) {
            result.written = true;
            result.path = path;
            return result;
        }
        if (!exists) {
            result.error = "cannot write " + path.string() + ": " + reason;
            return result;
        }
    }
    result.error = "cannot write a screenshot into " + folder.string() + ": " +
                   std::to_string(MostNamesTried) + " files of its names exist already";
    return result;
}

ScreenshotResult TakeScreenshot(const ScreenPicture& picture)
{
    return WriteScreenshot(picture, ScreenshotFolder(std::getenv("XDG_PICTURES_DIR")), std::time(nullptr));
}

} // namespace platform
