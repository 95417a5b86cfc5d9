// LoadImageA for bitmaps: a picture file (BMP, PNG, JPEG, WebP or GIF, by its content) read by
// the stand-in's picture reader, or a bitmap resource of a module read by its BMP reader, handed
// back as a 32-bit DIB section, whatever LR_CREATEDIBSECTION says. A size asked for is reached
// with the same filter StretchBlt uses. Every failure is a NULL result; the program's debugger
// output carries only its own texts. A file that cannot be loaded is also named on standard
// error with the folder it was looked for in (or as the person named it, for bmp1.bmp and
// bmp2.bmp standing for files of theirs) and the reason, once for as long as the reason stays
// the same: a lost surface reloads its picture at every restore.
// A missing resource says nothing, since the program tries one before every file.
//
// A file that loaded once and then cannot be read (being copied over, on a drive that went
// away) is served from its last good reading, and read again only a few times a second until it
// loads: a restore that fails to reload a picture leaves its surface lost for as long as nothing
// else is lost, and a lost picture the frame needs makes every frame restore again at once.
#include "platform/user/load_image.h"

#include "platform/bmp/bmp_reader.h"
#include "platform/pictures/picture_reader.h"
#include "platform/kernel/diagnostics.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/kernel/modules.h"
#include "platform/bmp/resample.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mmsystem.h>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The largest file a picture within the pixel limit can need: a BMP's, at most four bytes a
// pixel (rows are padded to four bytes, so a one-pixel row of any depth takes four), and room for
// the headers, masks, a palette and an embedded colour profile; the compressed kinds take less.
// A bigger file is refused before it is read.
constexpr std::uint64_t MaxPictureFileBytes = MaxPicturePixels * 4 + (std::uint64_t{16} << 20);

// A picture file's bytes, or why there are none.
struct FileContents {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string problem;
};

FileContents Problem(std::string problem)
{
    return {std::nullopt, std::move(problem)};
}

std::string SystemError(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string NotRegular(mode_t mode)
{
    const char* kind = S_ISDIR(mode)    ? ": a directory"
                       : S_ISFIFO(mode) ? ": a named pipe"
                       : S_ISSOCK(mode) ? ": a socket"
                       : S_ISCHR(mode)  ? ": a character device"
                       : S_ISBLK(mode)  ? ": a block device"
                                        : "";
    return std::string("not a regular file") + kind;
}

std::string OpenProblem(const char* path, int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return "no such file";
    if (error == EACCES || error == EPERM)
        return "cannot be read: permission denied";
    // A socket, or a device with nothing behind it, cannot be opened at all; stat says which.
    struct stat status;
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode))
        return NotRegular(status.st_mode);
    return "cannot be read: " + SystemError(error);
}

// Opened once and checked as opened, so the name cannot be swapped for something else in
// between. Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
FileContents ReadWholeFile(const char* path)
{
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return Problem(OpenProblem(path, errno));
    struct CloseOnReturn {
        int descriptor;
        ~CloseOnReturn() { close(descriptor); }
    } closer{descriptor};

    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return Problem("cannot be read: " + SystemError(errno));
    if (!S_ISREG(status.st_mode))
        return Problem(NotRegular(status.st_mode));
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > MaxPictureFileBytes)
        return Problem("larger than the pixel limit: a file of " + std::to_string(size) +
                       " bytes, more than any picture within the limit takes");

    // A regular file never blocks, O_NONBLOCK or not. A file that shrinks meanwhile gives fewer
    // bytes, which the reader then finds truncated.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(descriptor, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Problem("cannot be read: " + SystemError(errno));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return {std::move(bytes), {}};
}

// Where a name was looked for: "bmp1.bmp from /home/me/pictures", or a full path alone. A name
// that a terminal would act on is escaped, so the line can neither move the cursor nor split.
std::string Location(const char* name)
{
    if (name[0] == '/')
        return platform::PlainOrQuoted(name);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return platform::PlainOrQuoted(name) + " from " +
           (error ? std::string("the current directory") : platform::PlainOrQuoted(folder.string()));
}

// While a file that loaded before cannot be read, it is tried again this often, by the screen's
// clock, and its last good reading stands in between.
constexpr DWORD RetryMilliseconds = 250;

// What is known of one place a picture is loaded from. The program loads a fixed few, so one
// record each is kept for as long as the process runs.
struct PictureFile {
    std::optional<std::vector<std::uint8_t>> lastGood; // the file as it last loaded
    std::string reportedProblem;                       // told last, until it loads again
    bool failing = false;                              // since it last loaded
    DWORD nextTry = 0;                                 // while failing
};

std::map<std::string, PictureFile> pictureFiles;

// What the person named bmp1.bmp and bmp2.bmp to be, when they named files of their own.
std::optional<std::pair<std::string, std::string>> namedFiles;

// Why every picture is refused, when they were named in a way that names no two; told once.
std::string refusal;
bool refusalTold = false;

void Report(const std::string& location, PictureFile& file, const std::string& problem)
{
    if (file.reportedProblem == problem)
        return;
    file.reportedProblem = problem;
    ReportProblem("cannot load " + location + ": " + problem +
                  (file.lastGood ? "; its last good reading stands in until it loads" : ""));
}

// Decodes the file's bytes for a picture to be shown at width x height, or says why they are no
// picture.
std::optional<Picture> Decoded(const std::vector<std::uint8_t>& bytes, int width, int height,
                               std::string& problem)
{
    PictureReading reading = ReadPicture(bytes, width, height);
    if (!reading.picture)
        problem = std::move(reading.problem);
    return std::move(reading.picture);
}

// The file a picture's name stands for, and how it is named in what is told of it.
std::pair<std::string, std::string> FileOf(const char* name)
{
    if (namedFiles && std::strcmp(name, "bmp1.bmp") == 0)
        return {namedFiles->first, Quoted(namedFiles->first)};
    if (namedFiles && std::strcmp(name, "bmp2.bmp") == 0)
        return {namedFiles->second, Quoted(namedFiles->second)};
    return {name, Location(name)};
}

std::optional<Picture> ReadPictureFile(const char* name, int width, int height)
{
    if (!refusal.empty()) {
        if (!refusalTold)
            ReportProblem(refusal);
        refusalTold = true;
        return std::nullopt;
    }
    const auto [path, location] = FileOf(name);
    PictureFile& record = pictureFiles[location];
    const DWORD now = timeGetTime();
    // Between retries the disk is left alone. The clock wraps, so the time left is taken signed.
    if (record.failing && static_cast<std::int32_t>(record.nextTry - now) > 0) {
        std::string ignored;
        return Decoded(*record.lastGood, width, height, ignored);
    }

    FileContents file = ReadWholeFile(path.c_str());
    std::string problem = std::move(file.problem);
    std::optional<Picture> picture;
    if (file.bytes)
        picture = Decoded(*file.bytes, width, height, problem);
    if (picture) {
        record.lastGood = std::move(file.bytes);
        record.reportedProblem.clear();
        record.failing = false;
        return picture;
    }
    Report(location, record, problem);
    if (!record.lastGood)
        return std::nullopt;
    record.failing = true;
    record.nextTry = now + RetryMilliseconds;
    return Decoded(*record.lastGood, width, height, problem);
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
    Picture scaled{targetWidth, targetHeight, std::vector<std::uint32_t>(static_cast<std::size_t>(pixels))};
    ResamplePictureRemembering(picture.pixels.data(), picture.width, picture.height, picture.width,
                               {0, 0, picture.width, picture.height}, scaled.pixels.data(), targetWidth,
                               targetHeight, targetWidth);
    return scaled;
}

} // namespace

void NamePictureFiles(std::string first, std::string second)
{
    namedFiles.emplace(std::move(first), std::move(second));
}

void RefusePictureFiles(std::string reason)
{
    refusal = std::move(reason);
    refusalTold = false;
}

void ForgetPictureFiles()
{
    pictureFiles.clear();
    namedFiles.reset();
    refusal.clear();
    refusalTold = false;
}

} // namespace platform

using namespace platform;

extern "C" HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    if (type != IMAGE_BITMAP || cx < 0 || cy < 0 || !name)
        return nullptr;
    std::optional<Picture> picture;
    if (fuLoad & LR_LOADFROMFILE) {
        // A file is named by a path; a bare name is taken from the current directory.
        if (IS_INTRESOURCE(name))
            return nullptr;
        picture = ReadPictureFile(name, cx, cy);
    } else {
        if (!hInst)
            return nullptr;
        const std::span<const std::uint8_t> resource = FindBitmapResource(hInst, name);
        if (resource.empty())
            return nullptr;
        picture = std::move(ReadBmp(resource).picture);
    }
    if (!picture)
        return nullptr;
    picture = ScaledTo(std::move(*picture), cx, cy);
    if (!picture)
        return nullptr;
    return CreateDibSection(std::move(*picture));
}
