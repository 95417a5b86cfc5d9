/*
 * Tests how a screenshot gets its name, its folder and its contents, and what stays on disk when
 * it cannot be written. The first two tests call the naming and folder functions alone; the rest
 * share a fixture whose scratch folder, noise picture and fixed time go into WriteScreenshot.
 * Since the time is fixed, the expected file names are known beforehand and repeated shots collide
 * on purpose. The failure tests end by checking that no file was left behind.
 */
#include "platform/sdl/screenshot.h"

#include "platform/sdl/convert.h"
#include "tests/packaging/read_png.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A local time, as the clock would give it.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies; a fixed 0 could shift
    // a summer time by an hour.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST(ScreenshotFileName, IsTheLocalDateAndTimeWithLeadingZeros)
{
    const struct {
        std::time_t time;
        const char* expected;
    } cases[] = {
        {LocalTime(2026, 12, 18, 23, 59, 58), "lumiblend-20261218-235958.png"},
        {LocalTime(2027, 1, 2, 3, 4, 5), "lumiblend-20270102-030405.png"},
        {LocalTime(1999, 12, 31, 0, 0, 0), "lumiblend-19991231-000000.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ScreenshotFileName(c.time), c.expected);
    }
}

TEST(ScreenshotFolder, IsThePicturesFolderWhenItExistsElseTheCurrentOne)
{
    test_support::ScratchCurrentFolder current;
    // Read once the scratch folder is current, because the expected paths, including the one for
    // the relative row, are built from it.
    const fs::path here = fs::current_path();
    fs::create_directory(current / "Pictures");
    std::ofstream(current / "a file") << "not a folder";
    const struct {
        const char* what;
        std::optional<std::string> picturesFolder;
        fs::path expected;
    } cases[] = {
        {"unset", std::nullopt, here},
        {"empty", std::string(), here},
        {"an existing folder", (here / "Pictures").string(), here / "Pictures"},
        {"an existing folder, relative", std::string("Pictures/"), here / "Pictures"},
        {"missing", (here / "Missing").string(), here},
        {"a file", (here / "a file").string(), here},
    };
    for (const auto& c : cases) {
        // Unset is handed over as a null pointer and empty as "", two separate inputs that must
        // both lead to the current folder.
        const fs::path folder =
            platform::ScreenshotFolder(c.picturesFolder ? c.picturesFolder->c_str() : nullptr);
        // Paths compare element by element and a trailing slash counts as an extra empty element,
        // so the "Pictures/" row also checks that the slash is dropped.
        EXPECT_EQ(folder, c.expected) << c.what;
        EXPECT_TRUE(folder.is_absolute()) << c.what;
    }
}

// A 640x480 picture with padded rows, every pixel different from its neighbours, so that a
// swapped channel, row or column shows.
struct Picture {
    static constexpr int Width = 640;
    static constexpr int Height = 480;
    // Each row has 16 spare pixels, so code that took the width for the row length would slip 16
    // pixels further with every row.
    static constexpr int Stride = Width + 16; // in pixels
    std::vector<std::uint16_t> pixels;
    // Points into the vector above, so that vector must not be resized, and a copied Picture would
    // still show the first one's pixels.
    platform::ScreenPicture shown;

    Picture() : pixels(static_cast<std::size_t>(Stride) * Height)
    {
        // A fixed seed gives the same picture on every run. It must not be zero, because shifts
        // and exclusive-ors would then yield zero for ever. The padding is filled with noise too,
        // so padding read as picture shows up.
        std::uint32_t state = 2463534242u;
        for (std::uint16_t& pixel : pixels) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            pixel = static_cast<std::uint16_t>(state);
        }
        shown.pixels = pixels.data();
        // The pitch is in bytes: 656 pixels of two bytes make 1312.
        shown.pitch = Stride * 2;
        shown.width = Width;
        shown.height = Height;
    }

    std::vector<std::uint8_t> Widened() const
    {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Width) * Height * 3);
        // The rows go in with their padding and come out tightly packed at 1920 bytes each, the
        // layout the PNG is compared with.
        platform::ConvertRgb565ToRgb888(pixels.data(), shown.pitch, rgb.data(), Width * 3, Width, Height);
        return rgb;
    }
};

class Screenshot : public testing::Test {
protected:
    test_support::ScratchFolder scratch;
    // Refers to the path held by scratch, so scratch has to stay declared before it.
    const fs::path& folder = scratch.Path();
    Picture picture;
    const std::time_t time = LocalTime(2026, 12, 18, 23, 5, 9);
};

TEST_F(Screenshot, WritesThePictureAsShown)
{
    const platform::ScreenshotResult result = platform::WriteScreenshot(picture.shown, folder, time);
    ASSERT_TRUE(result.written) << result.error;
    EXPECT_EQ(result.path, folder / "lumiblend-20261218-230509.png");
    const std::optional<RgbPicture> back = ReadPng(result.path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
    EXPECT_TRUE(back->rgb == picture.Widened()) << "the pixels read back differ from the picture's";
}

// Two shots in one second, or a file someone left there: every one is kept.
TEST_F(Screenshot, NeverReplacesAFile)
{
    std::ofstream(folder / "lumiblend-20261218-230509-2.png") << "someone's own";
    // With -2 already taken, the first shot gets the plain name, the second skips to -3 and the
    // third gets -4.
    const char* expected[] = {"lumiblend-20261218-230509.png", "lumiblend-20261218-230509-3.png",
                              "lumiblend-20261218-230509-4.png"};
    for (const char* name : expected) {
        const platform::ScreenshotResult result = platform::WriteScreenshot(picture.shown, folder, time);
        ASSERT_TRUE(result.written) << result.error;
        EXPECT_EQ(result.path, folder / name);
        ASSERT_TRUE(ReadPng(result.path)) << name;
    }
    std::ifstream kept(folder / "lumiblend-20261218-230509-2.png");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "someone's own");
}

TEST_F(Screenshot, SaysWhyItCannotWriteAndLeavesNoFile)
{
    const fs::path readOnly = folder / "read-only";
    fs::create_directory(readOnly);
    // Reading and entering stay allowed, so the folder can still be listed for the emptiness check
    // below.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    std::ofstream(folder / "a file") << "not a folder";
    struct Case {
        const char* what;
        fs::path folder;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"a folder that is gone", folder / "gone", "No such file or directory"},
        {"a file where the folder should be", folder / "a file", "Not a directory"},
    };
    // Root may write into any folder.
    if (access(readOnly.c_str(), W_OK) != 0) {
        cases.push_back({"a folder that cannot be written to", readOnly, "Permission denied"});
    }
    for (const auto& c : cases) {
        const platform::ScreenshotResult result = platform::WriteScreenshot(picture.shown, c.folder, time);
        EXPECT_FALSE(result.written) << c.what;
        // The message has to name the full path of the file that was tried as well as the system's
        // reason, not just the folder.
        EXPECT_NE(result.error.find((c.folder / "lumiblend-20261218-230509.png").string()), std::string::npos)
            << c.what << ": " << result.error;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
    }
    EXPECT_TRUE(fs::is_empty(readOnly));
    fs::permissions(readOnly, fs::perms::owner_all);
    // The test's own entries go first, so that whatever is still in the folder must have come from
    // a failed write.
    fs::remove(folder / "a file");
    fs::remove(readOnly);
    EXPECT_TRUE(fs::is_empty(folder));
}

// The writer fails part-way (the file-size limit stands for a full disk): nothing is left.
TEST_F(Screenshot, LeavesNoPartOfAShotItCouldNotFinish)
{
    platform::ScreenshotResult result;
    {
        // The noise carries about two bytes for each of 307,200 pixels, which no PNG compression
        // brings near 4096 bytes, so the write must hit the limit after it has begun. The inner
        // block ends the limit's lifetime before the checks run.
        const test_support::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        result = platform::WriteScreenshot(picture.shown, folder, time);
    }
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(fs::is_empty(folder)) << result.error;
}

TEST_F(Screenshot, RefusesAPictureItCannotRead)
{
    platform::ScreenPicture none;
    platform::ScreenPicture otherLayout = picture.shown;
    // The pixels and sizes stay valid and only the channel masks differ, so the layout alone can
    // be the cause of the refusal.
    otherLayout.format = platform::ScreenFormat{0x7C00, 0x03E0, 0x001F};
    const struct {
        const char* what;
        const platform::ScreenPicture& shown;
        const char* reason;
    } cases[] = {
        {"no picture yet", none, "no picture is shown yet"},
        {"5-5-5", otherLayout, "the picture is not in the 5-6-5 layout"},
    };
    for (const auto& c : cases) {
        const platform::ScreenshotResult result = platform::WriteScreenshot(c.shown, folder, time);
        EXPECT_FALSE(result.written) << c.what;
        // Compared whole, unlike the file errors above: the reason stands alone, without a path.
        EXPECT_EQ(result.error, c.reason) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
