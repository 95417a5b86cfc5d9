// A picture that cannot be loaded, end to end through WinMain on the in-memory screen: the start
// fails with exit code 1, and standard error says in one line which file, in which folder, and
// why; a picture lost while the program runs is reported once, not at every restore.
#include "tests/shell/program_harness.h"
#include "tests/support/bmp_file.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using harness::Layout;
using platform::MemoryScreen;
using platform::Operation;
using platform::OperationCall;
using platform::SurfaceRole;

std::string Line(const std::string& picture, const std::string& reason)
{
    return std::string(program_invocation_short_name) + ": cannot load " + picture + " from " +
           std::filesystem::current_path().string() + ": " + reason + "\n";
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::remove(path);
    if (!test_support::WriteFile(path.string(), bytes))
        ADD_FAILURE() << "could not write " << path;
}

// A good picture with some bytes of its headers changed.
std::function<void(const std::filesystem::path&)> Patched(std::size_t offset, std::vector<std::uint8_t> bytes)
{
    return [=](const std::filesystem::path& path) {
        std::vector<std::uint8_t> file = test_support::SolidBmp(640, 480, {0xFF, 0, 0});
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
        WriteBytes(path, file);
    };
}

// Offsets of a BITMAPINFOHEADER's fields in the file.
constexpr std::size_t HeaderSizeAt = 14;
constexpr std::size_t WidthAt = 18;
constexpr std::size_t HeightAt = 22;
constexpr std::size_t BitCountAt = 28;
constexpr std::size_t CompressionAt = 30;

struct PictureCase {
    const char* name;
    const char* picture; // the one that is bad
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
    bool unreadable = false; // taken away from the user the program runs as
};

void PrintTo(const PictureCase& c, std::ostream* out)
{
    *out << c.name;
}

const PictureCase PictureCases[] = {
    {"Missing", "bmp1.bmp", [](const auto& path) { std::filesystem::remove(path); }, "no such file"},
    {"SecondMissing", "bmp2.bmp", [](const auto& path) { std::filesystem::remove(path); }, "no such file"},
    {"Directory", "bmp1.bmp",
     [](const auto& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
     },
     "not a regular file: a directory"},
    {"Fifo", "bmp1.bmp",
     [](const auto& path) {
         std::filesystem::remove(path);
         if (mkfifo(path.c_str(), 0600) != 0)
             ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
     },
     "not a regular file: a named pipe"},
    {"Unreadable", "bmp1.bmp",
     [](const auto& path) { std::filesystem::permissions(path, std::filesystem::perms::none); },
     "cannot be read: permission denied", true},
    {"NotBmp", "bmp1.bmp",
     [](const auto& path) {
         WriteBytes(path, {'h', 'e', 'l', 'l', 'o', '\n'});
     },
     "not a BMP, PNG, JPEG, WebP or GIF file"},
    {"TwoBitsPerPixel", "bmp1.bmp", Patched(BitCountAt, {2, 0}),
     "a BMP this reader does not take: 2 bits per pixel"},
    {"Jpeg", "bmp1.bmp", Patched(CompressionAt, {4, 0, 0, 0}),
     "a BMP this reader does not take: JPEG-compressed"},
    {"Os2Header", "bmp1.bmp", Patched(HeaderSizeAt, {64, 0, 0, 0}),
     "a BMP this reader does not take: a 64-byte OS/2 2.x header"},
    {"BeyondThePixelLimit", "bmp1.bmp", Patched(WidthAt, {0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0}),
     "larger than the pixel limit: 10000x10000 pixels, more than 64 megapixels"},
    // 256 MiB of pixels and 16 MiB of room for the rest, and one byte more; sparse, so it costs
    // no disk.
    {"HugeFile", "bmp1.bmp",
     [](const auto& path) { std::filesystem::resize_file(path, (std::uintmax_t{272} << 20) + 1); },
     "larger than the pixel limit: a file of 285212673 bytes, more than any picture within the limit takes"},
    {"Truncated", "bmp1.bmp",
     [](const auto& path) {
         const std::vector<std::uint8_t> good = test_support::SolidBmp(640, 480, {0xFF, 0, 0});
         WriteBytes(path, {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)});
     },
     "truncated or corrupt: truncated pixel data"},
    {"HeightZero", "bmp1.bmp", Patched(HeightAt, {0, 0, 0, 0}),
     "truncated or corrupt: a picture of 640x0 pixels"},
};

// The process's effective user, for the length of one run, is one without the rights of the
// files' owner: an unreadable file is unreadable to root only this way.
class WithoutFileRights {
public:
    WithoutFileRights() : dropped_(geteuid() == 0 && seteuid(NobodyId) == 0) {}
    ~WithoutFileRights()
    {
        if (dropped_ && seteuid(0) != 0)
            ADD_FAILURE() << "could not take back root's rights: " << std::strerror(errno);
    }
    WithoutFileRights(const WithoutFileRights&) = delete;
    WithoutFileRights& operator=(const WithoutFileRights&) = delete;
    bool Effective() const { return dropped_ || geteuid() != 0; }

private:
    static constexpr uid_t NobodyId = 65534;
    bool dropped_;
};

class PictureFailure : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureFailure, EndsTheStartWithExitCodeOneAndOneLineNamingTheFileAndTheReason)
{
    const PictureCase& c = GetParam();
    harness::ProgramRun run(Layout::Rgb565);
    const std::filesystem::path picture = std::filesystem::current_path() / c.picture;
    c.make(picture);
    // A folder others may enter, so that only the file itself keeps its reader out.
    std::filesystem::permissions(std::filesystem::current_path(), std::filesystem::perms::owner_all |
                                                                      std::filesystem::perms::group_exec |
                                                                      std::filesystem::perms::others_exec);
    const std::string expected = Line(c.picture, c.reason);

    int exitCode = 0;
    ::testing::internal::CaptureStderr();
    if (c.unreadable) {
        const WithoutFileRights unprivileged;
        if (!unprivileged.Effective()) {
            ::testing::internal::GetCapturedStderr();
            GTEST_SKIP() << "running as root, and root's rights cannot be given up here (seteuid failed)";
        }
        exitCode = run.Run();
    } else {
        exitCode = run.Run();
    }
    const std::string report = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(report, expected);
    EXPECT_EQ(run.screen.MessageBoxes().size(), 1u);
    EXPECT_TRUE(run.screen.DebugLines().empty()) << "the set-up's failure has no debugger text";
}

INSTANTIATE_TEST_SUITE_P(Causes, PictureFailure, ::testing::ValuesIn(PictureCases),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return std::string(info.param.name);
                         });

// Picture 2 gone while the program runs and the display loses its surfaces every few frames:
// each loss reloads it, and its last good reading stands in. Its reason is told once, again when
// it changes, and again when the picture goes after it had come back.
TEST(PictureLostWhileRunning, IsReportedOncePerReasonHoweverOftenItIsReloaded)
{
    harness::ProgramRun run(Layout::Rgb565);
    run.screen.SetRefreshInterval(1000, 60);
    const std::filesystem::path picture2 = std::filesystem::current_path() / "bmp2.bmp";
    // Long enough for several retries of the file, which come four times a second.
    constexpr std::uint32_t stepMilliseconds = 1000;
    constexpr int framesPerLoss = 4;
    int step = 0;
    int shown = 0;
    std::uint32_t stepFrom = 0;
    run.screen.OnPresent([&](MemoryScreen& screen, const platform::ScreenPicture&) {
        if (++shown % framesPerLoss == 0)
            screen.LoseSurfaces();
        if (shown > 1 && screen.Milliseconds() - stepFrom < stepMilliseconds)
            return;
        stepFrom = screen.Milliseconds();
        switch (++step) {
        case 1: std::filesystem::remove(picture2); break;
        case 2: WriteBytes(picture2, {'h', 'e', 'l', 'l', 'o'}); break;
        case 3: run.pictures.Write("bmp2.bmp", harness::Blue); break;
        case 4: std::filesystem::remove(picture2); break;
        default: screen.PressKey(VK_ESCAPE); break;
        }
    });

    ::testing::internal::CaptureStderr();
    const int exitCode = run.Run();
    const std::string report = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(step, 5);
    const std::string standsIn = "; its last good reading stands in until it loads";
    EXPECT_EQ(report, Line("bmp2.bmp", "no such file" + standsIn) +
                          Line("bmp2.bmp", "not a BMP, PNG, JPEG, WebP or GIF file" + standsIn) +
                          Line("bmp2.bmp", "no such file" + standsIn));
    EXPECT_TRUE(run.screen.DebugLines().empty()) << "a reload failed";
}

} // namespace
