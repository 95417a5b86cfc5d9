// LoadImageA for bitmaps: a BMP file, or a bitmap resource of a module, read by the stand-in's
// BMP reader and handed back as a 32-bit DIB section, whatever LR_CREATEDIBSECTION says. A size
// asked for is reached with the same filter StretchBlt uses. Every failure is a NULL result and
// nothing else: the program's debugger output carries only its own texts.
#include "platform/core/bmp_reader.h"
#include "platform/core/gdi_objects.h"
#include "platform/core/modules.h"
#include "platform/core/resample.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The largest file a picture the reader accepts can need: at most four bytes a pixel (rows are
// padded to four bytes, so a one-pixel row of any depth takes four), and room for the headers,
// masks, a palette and an embedded colour profile. A bigger file is refused before it is read.
constexpr std::uintmax_t MaxBmpFileBytes = MaxPicturePixels * 4 + (std::uintmax_t{16} << 20);

std::optional<std::vector<std::uint8_t>> ReadBmpFile(const char* path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > MaxBmpFileBytes)
        return std::nullopt;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (read != bytes.size())
        return std::nullopt;
    return bytes;
}

// The picture at width x height (0 keeps that axis's own size); nothing for a size beyond what
// the reader itself would produce.
std::optional<Picture> ScaledTo(Picture picture, int width, int height)
{
    const int targetWidth = width ? width : picture.width;
    const int targetHeight = height ? height : picture.height;
    if (targetWidth == picture.width && targetHeight == picture.height)
        return picture;
    const auto pixels = std::uint64_t(targetWidth) * std::uint64_t(targetHeight);
    if (pixels > MaxPicturePixels)
        return std::nullopt;
    Picture scaled{targetWidth, targetHeight, std::vector<std::uint32_t>(pixels)};
    ResamplePicture(picture.pixels.data(), picture.width, picture.height, picture.width,
                    {0, 0, picture.width, picture.height}, scaled.pixels.data(), targetWidth,
                    targetHeight, targetWidth);
    return scaled;
}

} // namespace
} // namespace platform

using namespace platform;

extern "C" HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy,
                                    UINT fuLoad)
{
    if (type != IMAGE_BITMAP || cx < 0 || cy < 0 || !name)
        return nullptr;
    std::optional<Picture> picture;
    if (fuLoad & LR_LOADFROMFILE) {
        // A file is named by a path; a bare name is taken from the current directory.
        if (IS_INTRESOURCE(name))
            return nullptr;
        const auto file = ReadBmpFile(name);
        if (!file)
            return nullptr;
        picture = ReadBmp(*file);
    } else {
        if (!hInst)
            return nullptr;
        const std::span<const std::uint8_t> resource = FindBitmapResource(hInst, name);
        if (resource.empty())
            return nullptr;
        picture = ReadBmp(resource);
    }
    if (!picture)
        return nullptr;
    picture = ScaledTo(std::move(*picture), cx, cy);
    if (!picture)
        return nullptr;
    return CreateDibSection(std::move(*picture));
}
