// LoadImageA: BMP files and bitmap resources into DIB sections, scaled while loading, and
// every way a load can fail, each leaving nothing behind and no debugger output; a file that
// cannot be loaded is named on standard error, once for each reason, and one that loaded before
// stands in from its last good reading while it cannot be read.
#include "tests/platform/gdi/gdi_fixtures.h"

#include "platform/user/load_image.h"
#include "platform/kernel/diagnostics.h"
#include "platform/kernel/modules.h"
#include "platform/memory/memory_screen.h"
#include "tests/support/live_objects.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace gdi_test;

namespace {

constexpr std::uint32_t Grey(std::uint32_t level)
{
    return level << 16 | level << 8 | level;
}

const std::vector<std::uint32_t> Picture4x2 = {
    Grey(0x00), Grey(0x40), Grey(0x80), Grey(0xC0), Grey(0x10), Grey(0x50), Grey(0x90), Grey(0xD0),
};

// Each test gets its own folder and the in-memory screen, which records any debugger output,
// and starts knowing no file; like every GDI test, it must give back each bitmap it loaded.
class LoadImage : public test_support::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        platform::ForgetPictureFiles();
    }

    void TearDown() override
    {
        EXPECT_TRUE(screen.DebugLines().empty()) << "loading wrote debugger output";
        ScreenFixture::TearDown();
        platform::ForgetPictureFiles();
        platform::RemoveBitmapResources();
        EXPECT_TRUE(test_support::NothingAlive());
    }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = (folder_ / name).string();
        test_support::WriteFile(path, bytes);
        return path;
    }

    test_support::ScratchFolder scratch_;
    const std::filesystem::path& folder_ = scratch_.Path();
};

constexpr UINT FromFile = LR_CREATEDIBSECTION | LR_LOADFROMFILE;

HBITMAP LoadFile(const char* path, int cx = 0, int cy = 0)
{
    return static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, cx, cy, FromFile));
}

TEST_F(LoadImage, ReadsAFileIntoADibSectionAtItsOwnSize)
{
    const std::string path = Write("tiny.bmp", BmpFile(4, 2, Picture4x2));

    HBITMAP bitmap = LoadFile(path.c_str());
    ASSERT_NE(bitmap, nullptr);
    BITMAP record{};
    GetObjectA(bitmap, sizeof record, &record);
    EXPECT_EQ(record.bmWidth, 4);
    EXPECT_EQ(record.bmHeight, 2);
    EXPECT_EQ(record.bmBitsPixel, 32);
    EXPECT_EQ(BitmapPixels(bitmap), Picture4x2);
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(LoadImage, FindsABareFileNameInTheCurrentDirectory)
{
    Write("bmp1.bmp", BmpFile(4, 2, Picture4x2));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_);

    HBITMAP bitmap = LoadFile("bmp1.bmp");
    std::filesystem::current_path(before);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(BitmapPixels(bitmap), Picture4x2);
    EXPECT_TRUE(DeleteObject(bitmap));
}

struct ScaleCase {
    int cx, cy;
    int width, height;
    std::vector<std::uint32_t> expected;
};

// 0 keeps an axis's own size; either axis alone may change, with the filter StretchBlt uses.
TEST_F(LoadImage, ScalesToTheSizeAskedFor)
{
    const std::string path = Write("tiny.bmp", BmpFile(4, 2, Picture4x2));
    const ScaleCase cases[] = {
        {4, 2, 4, 2, Picture4x2},
        {2, 0, 2, 2, {Grey(0x20), Grey(0xA0), Grey(0x30), Grey(0xB0)}},
        {0, 1, 4, 1, {Grey(0x08), Grey(0x48), Grey(0x88), Grey(0xC8)}},
        {8,
         0,
         8,
         2,
         {Grey(0x00), Grey(0x10), Grey(0x30), Grey(0x50), Grey(0x70), Grey(0x90), Grey(0xB0), Grey(0xC0),
          Grey(0x10), Grey(0x20), Grey(0x40), Grey(0x60), Grey(0x80), Grey(0xA0), Grey(0xC0), Grey(0xD0)}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cx << " x " << c.cy);
        HBITMAP bitmap = LoadFile(path.c_str(), c.cx, c.cy);
        ASSERT_NE(bitmap, nullptr);
        BITMAP record{};
        GetObjectA(bitmap, sizeof record, &record);
        EXPECT_EQ(record.bmWidth, c.width);
        EXPECT_EQ(record.bmHeight, c.height);
        EXPECT_EQ(BitmapPixels(bitmap), c.expected);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST_F(LoadImage, ReadsABitmapResourceOfTheModule)
{
    platform::AddBitmapResource(platform::ProgramModule(), "bmp2.bmp", BmpFile(4, 2, Picture4x2));

    auto bitmap = static_cast<HBITMAP>(
        LoadImageA(GetModuleHandleA(nullptr), "bmp2.bmp", IMAGE_BITMAP, 2, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(BitmapPixels(bitmap),
              (std::vector<std::uint32_t>{Grey(0x20), Grey(0xA0), Grey(0x30), Grey(0xB0)}));
    EXPECT_TRUE(DeleteObject(bitmap));
}

// A resource is only a resource and a file only a file: each lookup leaves the other alone.
TEST_F(LoadImage, KeepsResourcesAndFilesApart)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    Write("file-only.bmp", BmpFile(4, 2, Picture4x2));
    platform::AddBitmapResource(platform::ProgramModule(), "resource-only.bmp", BmpFile(4, 2, Picture4x2));

    EXPECT_EQ(LoadImageA(GetModuleHandleA(nullptr), "file-only.bmp", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION),
              nullptr);
    EXPECT_EQ(LoadFile("resource-only.bmp"), nullptr);
    std::filesystem::current_path(before);
}

struct FailureCase {
    const char* what;
    const char* file; // written to the test's folder unless null
    std::vector<std::uint8_t> bytes;
    bool fromFile;
    UINT type;
    int cx, cy;
};

TEST_F(LoadImage, FailsWithoutDebuggerOutputLeavingNothingBehind)
{
    const std::vector<std::uint8_t> good = BmpFile(4, 2, Picture4x2);
    const FailureCase cases[] = {
        {"a missing file", nullptr, {}, true, IMAGE_BITMAP, 0, 0},
        {"an empty file", "empty.bmp", {}, true, IMAGE_BITMAP, 0, 0},
        {"a text file", "text.bmp", {'h', 'e', 'l', 'l', 'o'}, true, IMAGE_BITMAP, 0, 0},
        {"a truncated file", "short.bmp", {good.begin(), good.begin() + 60}, true, IMAGE_BITMAP, 0, 0},
        {"another image type", "good.bmp", good, true, 1 /* IMAGE_ICON */, 0, 0},
        {"a negative width", "good.bmp", good, true, IMAGE_BITMAP, -4, 0},
        {"a size beyond the pixel limit", "good.bmp", good, true, IMAGE_BITMAP, 65536, 65536},
        {"a missing resource", nullptr, {}, false, IMAGE_BITMAP, 0, 0},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.file ? Write(c.file, c.bytes) : (folder_ / "absent.bmp").string();
        const HINSTANCE module = c.fromFile ? nullptr : GetModuleHandleA(nullptr);
        EXPECT_EQ(
            LoadImageA(module, path.c_str(), c.type, c.cx, c.cy, c.fromFile ? FromFile : LR_CREATEDIBSECTION),
            nullptr);
    }
    // Names that are no file: the folder itself, none at all, a resource number.
    EXPECT_EQ(LoadFile(folder_.c_str()), nullptr);
    EXPECT_EQ(LoadFile(nullptr), nullptr);
    EXPECT_EQ(LoadFile(MAKEINTRESOURCEA(1)), nullptr);
    // A resource needs a module.
    platform::AddBitmapResource(platform::ProgramModule(), "bmp1.bmp", good);
    EXPECT_EQ(LoadImageA(nullptr, "bmp1.bmp", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
}

// The way the program fills a surface: the picture selected into a memory context and
// stretched over the whole surface through the surface's context, then everything given back.
TEST_F(LoadImage, PictureReachesASurfaceThroughTheContexts)
{
    const std::string path = Write("bmp1.bmp", BmpFile(4, 2, Picture4x2));
    struct Case {
        int cx, cy; // as loaded; the surface is always 2 x 1
    };
    for (const Case c : {Case{2, 1}, Case{0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.cx << " x " << c.cy);
        TestSurface surface(2, 1, Rgb565);
        HBITMAP picture = LoadFile(path.c_str(), c.cx, c.cy);
        ASSERT_NE(picture, nullptr);
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, picture);
        BITMAP record{};
        GetObjectA(picture, sizeof record, &record);
        HDC surfaceDc = platform::CreateSurfaceDC(surface.Target());
        EXPECT_TRUE(
            StretchBlt(surfaceDc, 0, 0, 2, 1, memory, 0, 0, record.bmWidth, record.bmHeight, SRCCOPY));
        EXPECT_TRUE(platform::DeleteSurfaceDC(surfaceDc));
        EXPECT_TRUE(DeleteDC(memory));
        EXPECT_TRUE(DeleteObject(picture));

        // Loaded at the surface's size or stretched onto it, the result is the same average.
        EXPECT_TRUE(surface.Matches([](int x, int) { return To565(x == 0 ? Grey(0x28) : Grey(0xA8)); }));
    }
}

// What LoadImageA wrote on standard error while it loaded `name` from the file.
std::string ReportOfLoading(const std::string& name)
{
    ::testing::internal::CaptureStderr();
    HBITMAP bitmap = LoadFile(name.c_str());
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(bitmap, nullptr) << name;
    if (bitmap)
        DeleteObject(bitmap);
    return report;
}

std::string Line(const std::filesystem::path& path, const std::string& reason)
{
    return std::string(program_invocation_short_name) + ": cannot load " + path.string() + ": " + reason +
           "\n";
}

// Opened by name without O_NONBLOCK, a FIFO would wait for a writer for ever; the test's time
// limit stops it then.
TEST_F(LoadImage, TurnsDownAFifoAtOnce)
{
    const std::filesystem::path fifo = folder_ / "bmp1.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    EXPECT_EQ(ReportOfLoading(fifo.string()), Line(fifo, "not a regular file: a named pipe"));
}

TEST_F(LoadImage, SaysNothingOfAMissingResource)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadImageA(GetModuleHandleA(nullptr), "bmp1.bmp", IMAGE_BITMAP, 640, 480, LR_CREATEDIBSECTION),
              nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A folder's name is outside text: where a terminal would act on it, it is escaped, and the
// line stays one line that neither retitles the terminal nor moves its cursor.
TEST_F(LoadImage, EscapesANameATerminalWouldActOn)
{
    const std::filesystem::path folder = folder_ / "pictures\x1b]0;PWNED\a\n";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::filesystem::path path = folder / "bmp1.bmp";
    const std::string line = ReportOfLoading(path.string());
    EXPECT_EQ(line, std::string(program_invocation_short_name) + ": cannot load " +
                        platform::Quoted(path.string()) + ": no such file\n");
    EXPECT_NE(line.find("pictures\\033]0;PWNED\\a\\n/bmp1.bmp'"), std::string::npos) << line;
}

// A lost surface reloads its picture several times a frame: a reason is told once, and again
// only when it changes.
TEST_F(LoadImage, TellsEachReasonForAFileOnce)
{
    const std::filesystem::path path = folder_ / "bmp1.bmp";
    const std::string missing = Line(path, "no such file");
    const std::string notBmp = Line(path, "not a BMP, PNG, JPEG, WebP or GIF file");
    EXPECT_EQ(ReportOfLoading(path.string()), missing);
    EXPECT_EQ(ReportOfLoading(path.string()), "");
    Write("bmp1.bmp", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(ReportOfLoading(path.string()), notBmp);
    EXPECT_EQ(ReportOfLoading(path.string()), "");
    // Another file's reason is its own.
    const std::filesystem::path other = folder_ / "bmp2.bmp";
    EXPECT_EQ(ReportOfLoading(other.string()), Line(other, "no such file"));
}

// The pixels LoadImageA gave for the file, and what it wrote on standard error meanwhile.
std::vector<std::uint32_t> PixelsLoaded(const std::filesystem::path& path, std::string& report)
{
    ::testing::internal::CaptureStderr();
    HBITMAP bitmap = LoadFile(path.c_str());
    report = ::testing::internal::GetCapturedStderr();
    if (bitmap == nullptr) {
        ADD_FAILURE() << path << " did not load";
        return {};
    }
    std::vector<std::uint32_t> pixels = BitmapPixels(bitmap);
    DeleteObject(bitmap);
    return pixels;
}

// A file that loaded once and then cannot be read (half copied over, gone) is served from its
// last good reading, so that a lost surface can still be restored; the disk is tried again
// only every quarter of a second of the screen's clock, and the file's new picture is taken
// at the first retry that reads it.
TEST_F(LoadImage, ServesTheLastGoodReadingWhileAFileCannotBeReadAndRetriesFourTimesASecond)
{
    const std::filesystem::path path = folder_ / "bmp1.bmp";
    const std::vector<std::uint32_t> newer(Picture4x2.rbegin(), Picture4x2.rend());
    const std::string standsIn = "; its last good reading stands in until it loads";
    std::string report;
    Write("bmp1.bmp", BmpFile(4, 2, Picture4x2));
    EXPECT_EQ(PixelsLoaded(path, report), Picture4x2);

    Write("bmp1.bmp", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(PixelsLoaded(path, report), Picture4x2);
    EXPECT_EQ(report, Line(path, "not a BMP, PNG, JPEG, WebP or GIF file" + standsIn));

    Write("bmp1.bmp", BmpFile(4, 2, newer));
    screen.AdvanceClock(249);
    EXPECT_EQ(PixelsLoaded(path, report), Picture4x2) << "read again before its retry";
    screen.AdvanceClock(1);
    EXPECT_EQ(PixelsLoaded(path, report), newer);
    EXPECT_EQ(report, "");

    std::filesystem::remove(path);
    EXPECT_EQ(PixelsLoaded(path, report), newer);
    EXPECT_EQ(report, Line(path, "no such file" + standsIn));
}

} // namespace
