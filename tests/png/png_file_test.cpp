/*
 * Writes pictures with WritePng and reads them back with ReadPng, then makes writes fail and
 * checks that the reason is given and no file is left. WriteAll, which writes to an open
 * descriptor, is tested by itself on a device that is always full.
 */
#include "png/png_file.h"
#include "tests/packaging/read_png.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PngFile : public testing::Test {
protected:
    test_support::ScratchFolder scratch;
    // Refers into scratch and so must be declared after it, since members are initialised in the
    // order of their declaration.
    const fs::path& folder = scratch.Path();
};

// Every byte different from its neighbours, so a swapped channel, row or column shows, and
// compression cannot shrink it much.
std::vector<std::uint8_t> Noise(int width, int height)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : rgb) {
        // The fixed start makes the same noise on every run. The top byte is taken because the low
        // bits of such a generator repeat after a few steps; the first state is 87628868, which
        // gives the byte 5.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return rgb;
}

TEST_F(PngFile, ReadsBackTheSamePixels)
{
    // Each turn writes to the same path, so the later ones also replace a file. A 7x3 picture has
    // rows of 21 bytes, which would show any rounding up of the row length.
    for (const auto& [width, height] : {std::pair{1, 1}, {640, 480}, {7, 3}}) {
        const std::vector<std::uint8_t> rgb = Noise(width, height);
        const fs::path path = folder / "picture.png";
        std::string reason;
        ASSERT_TRUE(WritePng(path, width, height, rgb, reason)) << reason;
        const std::optional<RgbPicture> back = ReadPng(path);
        ASSERT_TRUE(back) << width << "x" << height;
        EXPECT_EQ(back->width, width);
        EXPECT_EQ(back->height, height);
        EXPECT_EQ(back->rgb, rgb) << width << "x" << height;
    }
}

TEST_F(PngFile, RefusesPixelsThatDoNotMatchTheSize)
{
    const std::vector<std::uint8_t> rgb = Noise(4, 4);
    const struct {
        int width, height;
        // rgb holds 48 bytes. Two rows have a byte count that matches the product, 0 * 4 * 3 = 0
        // and -4 * -4 * 3 = 48, so each side must be checked too; the last offers 48 where 36 are
        // needed.
        std::size_t bytes;
    } cases[] = {
        {0, 4, 0}, {4, 0, 0}, {-4, -4, rgb.size()}, {4, 4, rgb.size() - 1}, {4, 3, rgb.size()},
    };
    for (const auto& c : cases) {
        const fs::path path = folder / "picture.png";
        std::string reason;
        EXPECT_FALSE(WritePng(path, c.width, c.height, std::span(rgb).first(c.bytes), reason))
            << c.width << "x" << c.height << ", " << c.bytes << " bytes";
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(PngFile, SaysWhyAFolderCannotBeWrittenTo)
{
    std::string reason;
    EXPECT_FALSE(WritePng(folder / "missing" / "picture.png", 2, 2, Noise(2, 2), reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
}

// A disk that fills up part-way: the file-size limit stops the write, and what was written of
// the file is gone.
TEST_F(PngFile, LeavesNoPartOfAFileItCouldNotFinish)
{
    const fs::path path = folder / "picture.png";
    std::string reason;
    bool written = false;
    {
        const test_support::FileSizeLimit limit(4096);
        // Without the limit the write would succeed and the test would prove nothing.
        ASSERT_TRUE(limit.Set());
        // The picture is 640 * 480 * 3 = 921600 bytes, and noise stays far above 4096 even when
        // compressed.
        written = WritePng(path, 640, 480, Noise(640, 480), reason);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(reason, "File too large");
    EXPECT_FALSE(fs::exists(path));
}

// What the disk refuses is said in the system's words, not as a bare write error.
TEST(WriteAll, SaysTheDiskIsFull)
{
    // The device opens normally, but every write to it fails with ENOSPC.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::string reason;
    EXPECT_FALSE(WriteAll(full, Noise(64, 64), reason));
    close(full);
    EXPECT_EQ(reason, "No space left on device");
}

} // namespace
