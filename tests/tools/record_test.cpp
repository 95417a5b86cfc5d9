// The recorder, run as a user runs it: the whole program headless, written out as a GIF.
#include "tests/support/scratch_folder.h"
#include "tests/support/shell_word.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Quoted(const std::filesystem::path& path)
{
    return test_support::ShellWord(path.string());
}

// The recorder run on the sample pictures with some options, into a folder of its own, and the
// GIF it wrote, read back whole; null when there is none.
class Recording {
public:
    explicit Recording(const std::string& options)
    {
        const std::filesystem::path output = scratch_ / "recording.gif";
        const std::string command = Quoted(LUMIBLEND_RECORDER) + " " + options + " --pictures " +
                                    Quoted(LUMIBLEND_SAMPLES) + " --output " + Quoted(output) +
                                    " > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        int error = 0;
        gif_ = DGifOpenFileName(output.c_str(), &error);
        if (gif_ == nullptr) {
            ADD_FAILURE() << GifErrorString(error);
        } else if (DGifSlurp(gif_) != GIF_OK) {
            ADD_FAILURE() << "the GIF does not read back: " << GifErrorString(gif_->Error);
        }
    }
    ~Recording()
    {
        int error = 0;
        if (gif_ != nullptr)
            DGifCloseFile(gif_, &error);
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    const GifFileType* Gif() const { return gif_; }
    // Each frame's delay, in hundredths of a second; -1 for a frame without one.
    std::vector<int> Delays() const
    {
        std::vector<int> delays;
        for (int i = 0; i < gif_->ImageCount; ++i) {
            GraphicsControlBlock control;
            delays.push_back(DGifSavedExtensionToGCB(gif_, i, &control) == GIF_OK ? control.DelayTime : -1);
        }
        return delays;
    }

private:
    test_support::ScratchFolder scratch_;
    GifFileType* gif_ = nullptr;
};

TEST(Recorder, WritesOneGifFramePerShownFrameAtTheGivenPace)
{
    const Recording recording("--frames 5 --delay 7");
    const GifFileType* gif = recording.Gif();
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 480);
    EXPECT_EQ(recording.Delays(), std::vector<int>(5, 7));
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
}

// The GIF holds a delay in 16 bits: the longest the command line takes is written whole.
TEST(Recorder, WritesTheLongestDelayWhole)
{
    const Recording recording("--frames 2 --delay 65535 --half");
    ASSERT_NE(recording.Gif(), nullptr);
    EXPECT_EQ(recording.Gif()->SWidth, 320);
    EXPECT_EQ(recording.Delays(), std::vector<int>(2, 65535));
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
