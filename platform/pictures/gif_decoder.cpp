// GIF by giflib: the first frame, on a canvas of the file's screen size (grown to hold the frame
// where the frame reaches beyond it), what the frame leaves uncovered and its transparent colour
// black, as transparency is shown over black. The frames after the first are not read at all.
#include "platform/pictures/decoders.h"
#include "platform/pictures/image_libraries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace platform {
namespace {

struct GifInput {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
    bool ranOut = false; // a read asked for more than was left
};

int ReadBytes(GifFileType* gif, GifByteType* into, int length)
{
    auto& input = *static_cast<GifInput*>(gif->UserData);
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(length, 0)), input.file.size() - input.at);
    std::memcpy(into, input.file.data() + input.at, count);
    input.at += count;
    input.ranOut = input.ranOut || static_cast<int>(count) < length;
    return static_cast<int>(count);
}

// Closes the file however the read ends.
struct GifFile {
    const GifCalls& gif;
    GifFileType* file;
    ~GifFile()
    {
        int ignored = 0;
        gif.DGifCloseFile(file, &ignored);
    }
};

// giflib names the part it could not read; a file that ended is truncated whichever it was.
std::string ErrorProblem(const GifCalls& gif, const GifInput& input, int error)
{
    if (input.ranOut || error == D_GIF_ERR_READ_FAILED) {
        return "truncated GIF data";
    }
    const char* said = gif.GifErrorString(error);
    std::string problem = "a corrupt GIF: ";
    problem += said != nullptr ? said : "giflib gave no reason";
    // giflib's reasons are sentences; here they stand inside one.
    if (problem.ends_with('.')) {
        problem.pop_back();
    }
    return problem;
}

// Reads one extension, taking the transparent colour a Graphic Control Extension names (-1 for
// none); other extensions are passed over. False when the file ends or breaks inside it.
bool ReadExtension(const GifCalls& gif, GifFileType* file, int& transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (gif.DGifGetExtension(file, &code, &block) != GIF_OK) {
        return false;
    }
    while (block != nullptr) {
        // The block's first byte is its length: flags, a 16-bit delay, the colour index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
            transparent = (block[1] & 1) != 0 ? block[4] : -1;
        }
        if (gif.DGifGetExtensionNext(file, &block) != GIF_OK) {
            return false;
        }
    }
    return true;
}

} // namespace

PictureReading ReadGif(std::span<const std::uint8_t> file)
{
    std::string error;
    const GifCalls* gif = LoadedImageLibrary<GifCalls>(error);
    if (gif == nullptr) {
        return Failed(error);
    }
    GifInput input{file};
    int openError = 0;
    GifFileType* opened = gif->DGifOpen(&input, ReadBytes, &openError);
    if (opened == nullptr) {
        return Failed(ErrorProblem(*gif, input, openError));
    }
    const GifFile closer{*gif, opened};

    int transparent = -1;
    for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != IMAGE_DESC_RECORD_TYPE;) {
        if (gif->DGifGetRecordType(opened, &type) != GIF_OK ||
            (type == EXTENSION_RECORD_TYPE && !ReadExtension(*gif, opened, transparent))) {
            return Failed(ErrorProblem(*gif, input, opened->Error));
        }
        if (type == TERMINATE_RECORD_TYPE) {
            return Failed("a GIF without a picture");
        }
    }
    if (gif->DGifGetImageDesc(opened) != GIF_OK) {
        return Failed(ErrorProblem(*gif, input, opened->Error));
    }
    const GifImageDesc& frame = opened->Image;
    const std::int64_t width = std::max<std::int64_t>(opened->SWidth, std::int64_t{frame.Left} + frame.Width);
    const std::int64_t height =
        std::max<std::int64_t>(opened->SHeight, std::int64_t{frame.Top} + frame.Height);
    std::optional<Picture> picture = AllocatePicture(width, height, error);
    if (!picture) {
        return Failed(error);
    }
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : opened->SColorMap;
    if (map == nullptr) {
        return Failed("a corrupt GIF: no colour table");
    }
    // Every index has a colour: one beyond the table is black.
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
        const GifColorType& c = map->Colors[i];
        colours[static_cast<std::size_t>(i)] =
            std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
    }
    if (transparent >= 0) {
        colours[static_cast<std::size_t>(transparent)] = 0;
    }

    // An interlaced frame comes every eighth row from 0, every eighth from 4, every fourth from
    // 2, then every second from 1.
    constexpr int InterlacedStart[] = {0, 4, 2, 1};
    constexpr int InterlacedStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    std::vector<GifByteType> line(static_cast<std::size_t>(frame.Width));
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? InterlacedStart[pass] : 0;
        const int step = frame.Interlace ? InterlacedStep[pass] : 1;
        for (int y = start; y < frame.Height; y += step) {
            if (gif->DGifGetLine(opened, line.data(), frame.Width) != GIF_OK) {
                return Failed(ErrorProblem(*gif, input, opened->Error));
            }
            std::uint32_t* row = picture->pixels.data() +
                                 static_cast<std::size_t>(frame.Top + y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(frame.Left);
            for (std::size_t x = 0; x < line.size(); ++x) {
                row[x] = colours[line[x]];
            }
        }
    }
    return {std::move(picture), {}};
}

} // namespace platform
