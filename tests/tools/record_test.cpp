// The recorder, run as a user runs it: the whole program headless, written out as a GIF.
#include "tests/support/scratch_folder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

TEST(Recorder, WritesOneGifFramePerShownFrameAtTheGivenPace)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path output = scratch / "recording.gif";
    const std::string command = Quoted(LUMIBLEND_RECORDER) + " --frames 5 --delay 7 --pictures " +
                                Quoted(LUMIBLEND_SAMPLES) + " --output " + Quoted(output) + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    int error = 0;
    GifFileType* gif = DGifOpenFileName(output.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 480);
    ASSERT_EQ(gif->ImageCount, 5);
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 7) << "frame " << i;
    }
    // The fade moves on every frame, so no two successive frames are the same picture.
    const std::size_t pixels = 640 * 480;
    for (int i = 1; i < gif->ImageCount; ++i) {
        const SavedImage& previous = gif->SavedImages[i - 1];
        const SavedImage& current = gif->SavedImages[i];
        bool differs = false;
        for (std::size_t p = 0; p < pixels && !differs; ++p) {
            const GifColorType a = previous.ImageDesc.ColorMap->Colors[previous.RasterBits[p]];
            const GifColorType b = current.ImageDesc.ColorMap->Colors[current.RasterBits[p]];
            differs = a.Red != b.Red || a.Green != b.Green || a.Blue != b.Blue;
        }
        EXPECT_TRUE(differs) << "frames " << i - 1 << " and " << i << " are the same";
    }
    DGifCloseFile(gif, &error);
}

// The GIF holds a delay in 16 bits: the longest the command line takes is written whole.
TEST(Recorder, WritesTheLongestDelayWhole)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path output = scratch / "slow.gif";
    const std::string command = Quoted(LUMIBLEND_RECORDER) + " --frames 2 --delay 65535 --half --pictures " +
                                Quoted(LUMIBLEND_SAMPLES) + " --output " + Quoted(output) + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(output.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 320);
    ASSERT_EQ(gif->ImageCount, 2);
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 65535) << "frame " << i;
    }
    DGifCloseFile(gif, &error);
}

TEST(Recorder, FailsClearlyWithoutThePictures)
{
    const test_support::ScratchFolder empty;
    const std::string command = Quoted(LUMIBLEND_RECORDER) + " --frames 2 --pictures " +
                                Quoted(empty.Path()) + " --output " + Quoted(empty / "out.gif") +
                                " 2> /dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    // Neither the GIF nor the temporary it was being made in.
    EXPECT_TRUE(std::filesystem::is_empty(empty.Path()));
}

} // namespace
