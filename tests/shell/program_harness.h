// What the end-to-end tests of the program share: pictures on disk in a working directory of
// their own, a run of WinMain on an in-memory screen, and frames compared with the exact pixels
// the cross-fade must show, with the compared frames written to disk when they differ.
#pragma once

#include "platform/memory/memory_screen.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

namespace harness {

using Colour = platform::Rgb8;

inline constexpr Colour White{0xFF, 0xFF, 0xFF};
inline constexpr Colour Black{0x00, 0x00, 0x00};
inline constexpr Colour Red{0xFF, 0x00, 0x00};
inline constexpr Colour Green{0x00, 0xFF, 0x00};
inline constexpr Colour Blue{0x00, 0x00, 0xFF};

enum class Layout { Rgb565, Rgb555 };
inline constexpr Layout Layouts[] = {Layout::Rgb565, Layout::Rgb555};

std::uint32_t GreenMask(Layout layout);
platform::ScreenFormat FormatOf(Layout layout);
// The colour as GDI converts it into the layout: each channel keeps its top bits.
std::uint16_t ToPixel(Colour colour, Layout layout);
// floor((w * c1 + (32 - w) * c2) / 32) in each field, worked out field by field.
std::uint16_t ReferenceBlend(std::uint16_t picture1, std::uint16_t picture2, int weight, Layout layout);
// The weight the n-th blended frame of a run uses (counting from 0): 0..31, 31..0, 0..31, ...
int WeightOfBlendedFrame(int n);
std::string LayoutName(Layout layout);
inline void PrintTo(Layout layout, std::ostream* out)
{
    *out << LayoutName(layout);
}

// Every case of a table in both layouts, and the tests' names for them.
template <typename Case, std::size_t count>
auto InBothLayouts(const Case (&cases)[count])
{
    return ::testing::Combine(::testing::ValuesIn(Layouts), ::testing::ValuesIn(cases));
}

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Layout, Case>>& info) const
    {
        return LayoutName(std::get<0>(info.param)) + std::get<1>(info.param).name;
    }
    std::string operator()(const ::testing::TestParamInfo<Layout>& info) const
    {
        return LayoutName(info.param);
    }
};

// A fresh working directory for one test, holding uniform 640x480 BMP pictures; the previous
// working directory comes back when it goes.
class PictureFolder {
public:
    void Write(const std::string& name, Colour colour, int width = 640, int height = 480);
    void Remove(const std::string& name);
    // Where failed frames are written: the directory the test was started in.
    const std::filesystem::path& ArtefactDirectory() const { return started_; }

private:
    std::filesystem::path started_ = std::filesystem::current_path();
    test_support::ScratchCurrentFolder folder_;
};

// WinMain on the screen, as the process start-up calls it.
int RunProgram(platform::MemoryScreen& screen, int showCommand = SW_SHOWDEFAULT);

// A frame of one colour, in the layout.
platform::ScreenFrame UniformFrame(std::uint16_t pixel, Layout layout);
// The frame-rate text as the program draws it, through the platform's own text drawing.
void DrawFrameRateText(platform::ScreenFrame& frame, int figure);

// Equal frames, or a failure that names the first differing pixel and writes both frames as
// binary PPM files named after `name` into `directory`.
::testing::AssertionResult SameFrame(const platform::ScreenFrame& actual,
                                     const platform::ScreenFrame& expected,
                                     const std::filesystem::path& directory, const std::string& name);
::testing::AssertionResult SameFrame(const platform::ScreenPicture& actual,
                                     const platform::ScreenFrame& expected,
                                     const std::filesystem::path& directory, const std::string& name);

// The in-memory screen, which also tells the test when the program shows a message box and
// what size of window it asked for.
class TestScreen : public platform::MemoryScreen {
public:
    std::function<void(TestScreen&)> onMessageBox;
    int windowWidth = 0;
    int windowHeight = 0;

    bool OpenWindow(int width, int height) override
    {
        windowWidth = width;
        windowHeight = height;
        return MemoryScreen::OpenWindow(width, height);
    }

    int ShowMessageBox(const platform::MessageBoxRequest& request) override
    {
        if (onMessageBox)
            onMessageBox(*this);
        return MemoryScreen::ShowMessageBox(request);
    }
};

// One run of the program on two uniform pictures in one layout. The screen stops the test at
// once if the program blocks with nothing scripted, and frames are checked as they are shown.
class ProgramRun {
public:
    explicit ProgramRun(Layout layout, Colour picture1 = Red, Colour picture2 = Blue);

    std::uint16_t Picture1() const { return ToPixel(colour1, layout); }
    std::uint16_t Picture2() const { return ToPixel(colour2, layout); }
    // Picture 2 blended at `weight` into a back buffer that held `under`, the figure on top.
    platform::ScreenFrame Expected(std::uint16_t under, int weight, int figure = 0) const;
    // Checks a shown picture; only the first mismatch of the run is reported and written to disk.
    void Check(const platform::ScreenPicture& picture, const platform::ScreenFrame& expected,
               const std::string& what);
    // Checks the n-th shown picture against a whole frame at the weight, with the figure 0.
    void CheckWhole(const platform::ScreenPicture& picture, int weight, int shown)
    {
        Check(picture, Expected(Picture1(), weight), "shown" + std::to_string(shown));
    }
    int Run(int showCommand = SW_SHOWDEFAULT) { return RunProgram(screen, showCommand); }

    const Layout layout;
    const Colour colour1;
    const Colour colour2;
    PictureFolder pictures;
    TestScreen screen;

private:
    bool mismatch_ = false;
};

// How many of the operations from `from` on are `operation` on a surface of `role`.
int CountOperations(const std::vector<platform::OperationCall>& operations, platform::Operation operation,
                    platform::SurfaceRole role, std::size_t from = 0);

} // namespace harness
