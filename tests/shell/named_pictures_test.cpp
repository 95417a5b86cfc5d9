// The program on two files a person names, end to end through WinMain on the in-memory screen:
// a JPEG and a PNG fade as the same pixels written as BMP files in a folder do, through a
// surface loss too, which reloads the same two files; and a file that is missing, a folder, a
// hostile file or a third name each end the start with the box, exit code 1 and one line that
// names the file as the person gave it.
#include "tests/shell/program_harness.h"
#include "tests/platform/pictures/picture_encoders.h"
#include "tests/support/bmp_file.h"
#include "tests/support/program_state.h"

#include "platform/startup/command_line.h"

#include <cstdio>
#include <jpeglib.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 800x600: scaled to the screen as it is loaded, and stretched onto it after a loss.
picture_test::Pixels Photo(std::uint32_t tint)
{
    picture_test::Pixels pixels{800, 600, {}};
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            pixels.argb.push_back(0xFF000000u | (std::uint32_t(x * 255 / 799) << 16) |
                                  (std::uint32_t(y * 255 / 599) << 8) | ((x / 40 + y / 30) % 2 ? tint : 0));
        }
    }
    return pixels;
}

// libjpeg's own decode of a file: the pixels a JPEG is held to.
std::vector<std::uint32_t> LibjpegDecode(const Bytes& file)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> row(info.output_width * 3);
    std::vector<std::uint32_t> pixels;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::size_t x = 0; x < info.output_width; ++x) {
            pixels.push_back(std::uint32_t{row[3 * x]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 |
                             row[3 * x + 2]);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

Bytes AsBmp(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    return samples::BmpBytes(width, height, [&](int x, int y) {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
        return samples::Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                            static_cast<std::uint8_t>(p)};
    });
}

void Write(const std::filesystem::path& path, const Bytes& bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(test_support::WriteFile(path.string(), bytes)) << path;
}

struct NamedRun {
    int exitCode = -1;
    std::vector<platform::ScreenFrame> frames;
    std::size_t boxes = 0;
    std::string errors; // standard error
};

// The program as the start-up runs it on these operands, for 40 frames; the surfaces are lost
// at the 10th and the 25th.
NamedRun RunOn(const std::vector<std::string_view>& operands)
{
    test_support::ResetProgramState();
    NamedRun run;
    std::string error;
    if (!platform::UseNamedPictures(platform::PicturesFromOperands(operands, "."), error)) {
        ADD_FAILURE() << error;
        return run;
    }
    harness::TestScreen screen;
    screen.OnPresent([&](platform::MemoryScreen& s, const platform::ScreenPicture&) {
        run.frames.push_back(s.Capture());
        if (run.frames.size() == 10 || run.frames.size() == 25)
            s.LoseSurfaces();
        if (run.frames.size() == 40)
            s.PressKey(VK_ESCAPE);
    });
    ::testing::internal::CaptureStderr();
    run.exitCode = harness::RunProgram(screen);
    run.errors = ::testing::internal::GetCapturedStderr();
    run.boxes = screen.MessageBoxes().size();
    test_support::ResetProgramState();
    return run;
}

class NamedPictures : public ::testing::Test {
protected:
    test_support::ScratchCurrentFolder folder_;
};

TEST_F(NamedPictures, AJpegAndAPngFadeAsTheSamePixelsAsBmpFilesAndALossReloadsThem)
{
    const Bytes jpeg = picture_test::EncodeJpeg(Photo(0x80), {});
    const picture_test::Pixels drawing = Photo(0xFF);
    Write("holiday/IMG_2041.jpg", jpeg);
    Write("drawings/plan.png", picture_test::EncodePng(drawing, {}));
    Write("as-bmp/bmp1.bmp", AsBmp(800, 600, LibjpegDecode(jpeg)));
    Write("as-bmp/bmp2.bmp", AsBmp(800, 600, picture_test::OverBlack(drawing.argb)));

    const NamedRun named = RunOn({"holiday/IMG_2041.jpg", "drawings/plan.png"});
    const NamedRun folder = RunOn({"as-bmp"});
    std::filesystem::current_path(folder_.Path());
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.errors, "");
    ASSERT_EQ(named.frames.size(), 40u);
    ASSERT_EQ(folder.frames.size(), 40u);
    for (std::size_t i = 0; i < named.frames.size(); ++i) {
        EXPECT_TRUE(harness::SameFrame(named.frames[i], folder.frames[i], folder_.Path(),
                                       "named" + std::to_string(i)))
            << "frame " << i;
    }
}

struct StartCase {
    const char* name;
    std::vector<std::string_view> operands;
    const char* line; // after the program's name
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

const StartCase StartCases[] = {
    {"Missing",
     {"holiday/IMG_2041.jpg", "drawings/plan.png"},
     "cannot load 'holiday/IMG_2041.jpg': no such file"},
    {"FolderAndFile",
     {"holiday", "drawings/plan.png"},
     "cannot load 'holiday': not a regular file: a directory"},
    {"Truncated",
     {"cut/IMG_2041.jpg", "drawings/plan.png"},
     "cannot load 'cut/IMG_2041.jpg': truncated JPEG data"},
    {"SecondBad",
     {"drawings/plan.png", "notes.jpg"},
     "cannot load 'notes.jpg': not a BMP, PNG, JPEG, WebP or GIF file"},
    {"OneFile",
     {"drawings/plan.png"},
     "1 picture named: the program shows two (FIRST SECOND), or bmp1.bmp and bmp2.bmp in one FOLDER"},
    {"ThreeOperands",
     {"drawings/plan.png", "drawings/plan.png", "drawings/plan.png"},
     "3 pictures named: the program shows two (FIRST SECOND), or bmp1.bmp and bmp2.bmp in one FOLDER"},
};

class NamedPicturesThatFail : public NamedPictures, public ::testing::WithParamInterface<StartCase> {};

TEST_P(NamedPicturesThatFail, EndTheStartWithTheBoxExitCodeOneAndALineNamingTheFileAsGiven)
{
    std::filesystem::create_directories("holiday");
    Write("drawings/plan.png", picture_test::EncodePng(Photo(0xFF), {}));
    Bytes cut = picture_test::EncodeJpeg(Photo(0x80), {});
    cut.resize(cut.size() / 3);
    Write("cut/IMG_2041.jpg", cut);
    Write("notes.jpg", {'t', 'o', ' ', 'd', 'o', '\n'});

    const NamedRun run = RunOn(GetParam().operands);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.boxes, 1u);
    EXPECT_EQ(run.frames.size(), 0u);
    EXPECT_EQ(run.errors, std::string(program_invocation_short_name) + ": " + GetParam().line + "\n");
}

INSTANTIATE_TEST_SUITE_P(, NamedPicturesThatFail, ::testing::ValuesIn(StartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
