/*
 * Computes the exact 16-bit frames a cross-fade should show, runs WinMain on an in-memory screen
 * and compares what was shown with what was computed. Constructing a ProgramRun resets the program
 * state, writes both pictures and sets the screen's pixel layout, so it has to come before the
 * run. Expected frames start as a uniform blend worked out field by field, and the frame-rate text
 * is drawn on top. Shown pictures are first compared in place, row by row; on a difference they
 * are copied, described and dumped to disk, and the run then remembers that it has already
 * reported.
 */
#include "tests/shell/program_harness.h"

#include "platform/gdi/gdi_targets.h"
#include "platform/screen/pixel_layout.h"
#include "platform/screen/screen.h"
#include "tests/support/bmp_file.h"
#include "tests/support/installed_screen.h"
#include "tests/support/program_state.h"
#include "tools/headless.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace harness {

namespace {

// The fields of a layout, red, green and blue.
std::array<platform::Field, 3> FieldsOf(Layout layout)
{
    const platform::ScreenFormat format = FormatOf(layout);
    return {platform::Field::Of(format.redMask), platform::Field::Of(format.greenMask),
            platform::Field::Of(format.blueMask)};
}

// Replaces path separators, dots and the like, so a parameterised test name such as
// "Runs/Soak.X-shown3" becomes the single file name "Runs_Soak_X-shown3" instead of pointing into
// a subdirectory.
std::string FileNameOf(const std::string& name)
{
    std::string file;
    // The cast matters where char is signed: isalnum is undefined for negative values other than
    // EOF.
    for (const char c : name)
        file += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return file;
}

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", value);
    return text;
}

} // namespace

std::uint32_t GreenMask(Layout layout)
{
    return FormatOf(layout).greenMask;
}

platform::ScreenFormat FormatOf(Layout layout)
{
    return layout == Layout::Rgb565 ? platform::Rgb565 : platform::Rgb555;
}

std::uint16_t ToPixel(Colour colour, Layout layout)
{
    return platform::PackPixel(colour, FormatOf(layout));
}

// `weight` is the share of picture1 in 32nds and must lie in 0..32. In Rgb565 with weight 8,
// picture1 0xF800 (red) and picture2 0x001F (blue), red is 8 * 31 / 32 = 7 and blue is 24 * 31 /
// 32 = 23, giving 0x3817.
std::uint16_t ReferenceBlend(std::uint16_t picture1, std::uint16_t picture2, int weight, Layout layout)
{
    std::uint16_t result = 0;
    for (const platform::Field field : FieldsOf(layout)) {
        // Both products are summed before the one division, so rounding down happens once per
        // field; dividing each product separately could come out one lower.
        const auto mixed = (static_cast<unsigned>(weight) * field.From(picture1) +
                            (32u - static_cast<unsigned>(weight)) * field.From(picture2)) /
                           32;
        result = static_cast<std::uint16_t>(result | mixed << field.shift);
    }
    return result;
}

int WeightOfBlendedFrame(int n)
{
    // Positions 32..63 run back down, so the turning points repeat a weight: frames 31 and 32 both
    // give 31, frames 63 and 64 both give 0. `n` must not be negative.
    const int position = n % 64;
    return position < 32 ? position : 63 - position;
}

std::string LayoutName(Layout layout)
{
    return layout == Layout::Rgb565 ? "Rgb565" : "Rgb555";
}

void PictureFolder::Write(const std::string& name, Colour colour, int width, int height)
{
    // A failed write is a non-fatal failure, so the test carries on without the picture.
    if (!test_support::WriteFile(
            (folder_ / name).string(),
            test_support::SolidBmp(width, height, {colour.red, colour.green, colour.blue})))
        ADD_FAILURE() << "could not write " << (folder_ / name);
}

void PictureFolder::Remove(const std::string& name)
{
    std::filesystem::remove(folder_ / name);
}

int RunProgram(platform::MemoryScreen& screen, int showCommand)
{
    // A named object, so that it lives until WinMain has returned; an unnamed temporary would be
    // destroyed before the call.
    const test_support::InstalledScreen installed(&screen);
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, showCommand);
}

platform::ScreenFrame UniformFrame(std::uint16_t pixel, Layout layout)
{
    platform::ScreenFrame frame;
    frame.width = 640;
    frame.height = 480;
    frame.format = FormatOf(layout);
    frame.pixels.assign(640 * 480, pixel);
    return frame;
}

void DrawFrameRateText(platform::ScreenFrame& frame, int figure)
{
    // The pitch is in bytes, two per pixel: 1280 for a 640-pixel row. The context draws straight
    // into `frame.pixels`, so the vector must not be resized before the context is deleted.
    const HDC context = platform::CreateSurfaceDC(
        {frame.pixels.data(), std::ptrdiff_t{frame.width} * 2, frame.width, frame.height, frame.format});
    // A failure here leaves just this function; the caller continues with a frame that has no
    // text.
    ASSERT_NE(context, nullptr);
    // Keeps the blended pixels between the strokes of the letters instead of filling a box behind
    // them.
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, RGB(255, 0, 0));
    const std::string text = "FPS:" + std::to_string(figure);
    TextOutA(context, 10, 10, text.c_str(), static_cast<int>(text.size()));
    platform::DeleteSurfaceDC(context);
}

::testing::AssertionResult SameFrame(const platform::ScreenFrame& actual,
                                     const platform::ScreenFrame& expected,
                                     const std::filesystem::path& directory, const std::string& name)
{
    // Stays empty while the frames agree. Size is tested before the pixels, because the scan for
    // the first difference and its coordinates assume that both frames have the same dimensions.
    std::ostringstream difference;
    if (actual.width != expected.width || actual.height != expected.height) {
        difference << "the frame is " << actual.width << "x" << actual.height << ", not " << expected.width
                   << "x" << expected.height;
    } else if (actual.format.greenMask != expected.format.greenMask) {
        // The green mask is enough to tell the two layouts apart: green has six bits in Rgb565 and
        // five in Rgb555.
        difference << "the frame's green mask is " << Hex(actual.format.greenMask) << ", not "
                   << Hex(expected.format.greenMask);
    } else if (actual.pixels != expected.pixels) {
        const auto differing =
            std::mismatch(actual.pixels.begin(), actual.pixels.end(), expected.pixels.begin());
        // Rows are packed, so index 1285 in a 640-wide frame is reported as (5, 2).
        const auto i = static_cast<std::size_t>(differing.first - actual.pixels.begin());
        const auto width = static_cast<std::size_t>(actual.width);
        difference << "first differing pixel at (" << i % width << ", " << i / width
                   << "): " << Hex(*differing.first) << " instead of " << Hex(*differing.second);
    }
    if (difference.str().empty())
        return ::testing::AssertionSuccess();
    const std::string file = FileNameOf(name);
    const std::filesystem::path actualPath = directory / (file + "-actual.ppm");
    const std::filesystem::path expectedPath = directory / (file + "-expected.ppm");
    WriteFramePpm(actualPath, actual);
    WriteFramePpm(expectedPath, expected);
    return ::testing::AssertionFailure()
           << name << ": " << difference.str() << "; written to " << actualPath << " and " << expectedPath;
}

::testing::AssertionResult SameFrame(const platform::ScreenPicture& actual,
                                     const platform::ScreenFrame& expected,
                                     const std::filesystem::path& directory, const std::string& name)
{
    // Row by row in place first: most frames match, and copying each one would dominate a run.
    if (actual.width == expected.width && actual.height == expected.height &&
        actual.format.greenMask == expected.format.greenMask) {
        // A byte pointer, because the pitch counts bytes and may exceed width * 2; just the
        // visible bytes of a row are compared, never the padding.
        const auto* row = reinterpret_cast<const unsigned char*>(actual.pixels);
        const auto width = static_cast<std::size_t>(actual.width);
        int y = 0;
        while (y < actual.height &&
               std::memcmp(row, expected.pixels.data() + static_cast<std::size_t>(y) * width, width * 2) ==
                   0) {
            ++y;
            row += actual.pitch;
        }
        if (y == actual.height)
            return ::testing::AssertionSuccess();
    }
    // Reached when size, layout or some row differs. The packed copy goes to the other overload,
    // which finds the exact pixel and writes the files.
    return SameFrame(platform::ScreenFrame::CopyOf(actual), expected, directory, name);
}

ProgramRun::ProgramRun(Layout layout, Colour picture1, Colour picture2)
    : layout(layout), colour1(picture1), colour2(picture2)
{
    // Each run starts as the program does in a new process, whatever ran before in this one.
    test_support::ResetProgramState();
    pictures.Write("bmp1.bmp", picture1);
    pictures.Write("bmp2.bmp", picture2);
    screen.SetGreenMask(GreenMask(layout));
    // The failure alone would not end the wait, so Esc is pressed to let the program leave its
    // loop and the test finish.
    screen.OnIdle([](platform::MemoryScreen& blocked) {
        ADD_FAILURE() << "the program blocked waiting for a message the test did not script";
        blocked.PressKey(VK_ESCAPE);
    });
}

platform::ScreenFrame ProgramRun::Expected(std::uint16_t under, int weight, int figure) const
{
    // `under` stands in for picture 1, so weight 0 gives picture 2 alone. The text goes on after
    // the blend and is therefore not mixed itself.
    platform::ScreenFrame frame = UniformFrame(ReferenceBlend(under, Picture2(), weight, layout), layout);
    DrawFrameRateText(frame, figure);
    return frame;
}

void ProgramRun::Check(const platform::ScreenPicture& picture, const platform::ScreenFrame& expected,
                       const std::string& what)
{
    // One wrong frame often makes later ones wrong too; returning here also skips their
    // comparison.
    if (mismatch_)
        return;
    // Null outside a running test, so this must be called while one is executing. `what` keeps the
    // dumps of different frames of one test apart.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" + what;
    const ::testing::AssertionResult same = SameFrame(picture, expected, pictures.ArtefactDirectory(), name);
    if (!same) {
        mismatch_ = true;
        ADD_FAILURE() << same.message();
    }
}

int CountOperations(const std::vector<platform::OperationCall>& operations, platform::Operation operation,
                    platform::SurfaceRole role, std::size_t from)
{
    int count = 0;
    // Each comparison adds 0 or 1. A `from` at or past the end counts nothing, so a list size
    // noted earlier can serve as the starting point.
    for (std::size_t i = from; i < operations.size(); ++i)
        count += operations[i].operation == operation && operations[i].role == role;
    return count;
}

} // namespace harness
