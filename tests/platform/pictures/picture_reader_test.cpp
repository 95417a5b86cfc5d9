// Every kind of picture file the reader takes, through LoadImageA as the program loads it:
// each good file gives what the same pixels written as a BMP give, at its own size and scaled to
// the screen; a JPEG stands as its EXIF orientation says; and a hostile file of every kind is
// refused, quickly, with a reason a person can act on.
#include "tests/platform/gdi/gdi_fixtures.h"
#include "tests/platform/pictures/picture_encoders.h"

#include "platform/pictures/image_libraries.h"
#include "platform/pictures/picture_reader.h"
#include "platform/user/load_image.h"
#include "tests/support/live_objects.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen_fixture.h"

#include <cstdio>
#include <jpeglib.h>
#include <webp/decode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using picture_test::GifOptions;
using picture_test::JpegOptions;
using picture_test::PngKind;
using picture_test::PngOptions;
using Bytes = std::vector<std::uint8_t>;

// 37x23, odd on both axes, so that neither scaling nor interlacing lines up with it.
constexpr int Width = 37;
constexpr int Height = 23;

// A picture drawn from a few colours (palettes and GIF take it whole), and with each colour's
// alpha, for the kinds that carry alpha.
picture_test::Pixels Drawing(bool withAlpha,
                             std::vector<std::uint32_t> colours = {0x000000, 0xFFFFFF, 0xC03010, 0x20A040,
                                                                   0x1040E0, 0xF0E020, 0x808080, 0x7F3FBF})
{
    const std::uint32_t alphas[] = {0xFF, 0x00, 0x80, 0x40, 0xFF, 0xC0, 0x01, 0xFE};
    picture_test::Pixels pixels{Width, Height, {}};
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const std::size_t i = static_cast<std::size_t>(x / 3 + y / 2 * 5) % colours.size();
            pixels.argb.push_back((withAlpha ? alphas[i % 8] : 0xFF) << 24 | colours[i]);
        }
    }
    return pixels;
}

picture_test::Pixels Greys(int depth)
{
    const std::uint32_t top = (1u << depth) - 1;
    std::vector<std::uint32_t> greys;
    for (std::uint32_t level = 0; level <= std::min(top, 7u); ++level) {
        const std::uint32_t grey = (level * (top / std::min(top, 7u))) * 255 / top;
        greys.push_back(grey << 16 | grey << 8 | grey);
    }
    return Drawing(false, greys);
}

// libjpeg's own decode of a file, as RGB: the reference a JPEG is held to.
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

std::vector<std::uint32_t> LibwebpDecode(const Bytes& file)
{
    int width = 0, height = 0;
    std::uint8_t* rgb = WebPDecodeRGB(file.data(), file.size(), &width, &height);
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.push_back(std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 |
                         rgb[3 * i + 2]);
    }
    WebPFree(rgb);
    return pixels;
}

struct KindCase {
    const char* name;
    std::function<Bytes()> file;
    // The pixels it must give, at 37x23.
    std::function<std::vector<std::uint32_t>(const Bytes& file)> expected;
};

void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << c.name;
}

auto Shown(picture_test::Pixels pixels)
{
    return [pixels](const Bytes&) { return picture_test::OverBlack(pixels.argb); };
}

KindCase Png(const char* name, picture_test::Pixels pixels, PngOptions options)
{
    return {name, [=] { return picture_test::EncodePng(pixels, options); }, Shown(pixels)};
}

KindCase Jpeg(const char* name, JpegOptions options)
{
    return {name, [=] { return picture_test::EncodeJpeg(Drawing(false), options); }, LibjpegDecode};
}

KindCase Gif(const char* name, picture_test::Pixels pixels, GifOptions options,
             std::vector<std::uint32_t> shown)
{
    return {name, [=] { return picture_test::EncodeGif(pixels, options); },
            [=](const Bytes&) { return shown; }};
}

// The drawing with colour 2 (the third seen) transparent.
std::vector<std::uint32_t> WithoutColour(std::uint32_t colour)
{
    std::vector<std::uint32_t> shown = picture_test::OverBlack(Drawing(false).argb);
    for (std::uint32_t& p : shown) {
        p = p == colour ? 0 : p;
    }
    return shown;
}

// The drawing's first frame placed at (5, 3) on a screen 4 wider and 6 taller: black around it.
picture_test::Pixels Placed()
{
    picture_test::Pixels placed{Width + 9, Height + 9,
                                std::vector<std::uint32_t>((Width + 9) * (Height + 9))};
    const std::vector<std::uint32_t> shown = picture_test::OverBlack(Drawing(false).argb);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            placed.argb[static_cast<std::size_t>((y + 3) * placed.width + x + 5)] =
                shown[static_cast<std::size_t>(y * Width + x)];
        }
    }
    return placed;
}

const KindCase KindCases[] = {
    Png("PngRgb", Drawing(false), {PngKind::Rgb}),
    Png("PngRgbInterlaced", Drawing(false), {PngKind::Rgb, 8, true}),
    Png("PngRgb16", Drawing(false), {PngKind::Rgb, 16}),
    Png("PngRgba", Drawing(true), {PngKind::Rgba}),
    Png("PngRgba16Interlaced", Drawing(true), {PngKind::Rgba, 16, true}),
    Png("PngColourKey", Drawing(true, {0xC03010, 0x20A040}), {PngKind::ColourKey}),
    Png("PngGrey", Greys(8), {PngKind::Grey}),
    Png("PngGrey1", Greys(1), {PngKind::Grey, 1}),
    Png("PngGrey2", Greys(2), {PngKind::Grey, 2}),
    Png("PngGrey4Interlaced", Greys(4), {PngKind::Grey, 4, true}),
    Png("PngGrey16", Greys(8), {PngKind::Grey, 16}),
    Png("PngGreyAlpha", Drawing(true, {0x000000, 0xFFFFFF, 0x404040, 0x9A9A9A}), {PngKind::GreyAlpha}),
    Png("PngPalette", Drawing(false), {PngKind::Palette}),
    Png("PngPaletteTransparent", Drawing(true), {PngKind::Palette}),
    Png("PngPalette4", Drawing(true), {PngKind::Palette, 4}),
    Png("PngPalette1", Drawing(false, {0x102030, 0xF0E0D0}), {PngKind::Palette, 1}),
    Jpeg("JpegBaseline", {}),
    Jpeg("JpegProgressive", {JpegOptions::Colour::Rgb, true}),
    Jpeg("JpegGrey", {JpegOptions::Colour::Grey}),
    Jpeg("JpegGreyProgressive", {JpegOptions::Colour::Grey, true}),
    Jpeg("JpegUprightExif", {JpegOptions::Colour::Rgb, false, 95, 1}),
    {"WebpLossless", [] { return picture_test::EncodeWebp(Drawing(false), true, false); },
     Shown(Drawing(false))},
    {"WebpLosslessAlpha", [] { return picture_test::EncodeWebp(Drawing(true), true, true); },
     Shown(Drawing(true))},
    {"WebpLossy", [] { return picture_test::EncodeWebp(Drawing(false), false, false); }, LibwebpDecode},
    Gif("Gif", Drawing(false), {}, picture_test::OverBlack(Drawing(false).argb)),
    Gif("GifInterlaced", Drawing(false), {.interlaced = true}, picture_test::OverBlack(Drawing(false).argb)),
    Gif("GifTransparent", Drawing(false), {.transparentIndex = 2}, WithoutColour(0xC03010)),
    Gif("GifFirstFrameOnly", Drawing(false), {.secondFrame = true},
        picture_test::OverBlack(Drawing(false).argb)),
    // A BMP under any name is read as BMP.
    {"Bmp", [] { return gdi_test::BmpFile(Width, Height, picture_test::OverBlack(Drawing(false).argb)); },
     Shown(Drawing(false))},
};

// Each test gets its own folder and the in-memory screen, and must give back every bitmap.
class PictureKinds : public test_support::ScreenFixture, public testing::WithParamInterface<KindCase> {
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
        EXPECT_TRUE(test_support::NothingAlive());
    }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (scratch_.Path() / name).string();
        EXPECT_TRUE(test_support::WriteFile(path, bytes));
        return path;
    }

    // The picture as LoadImageA gives it at cx x cy, with its size.
    static std::vector<std::uint32_t> Loaded(const std::string& path, int cx, int cy, int& width, int& height)
    {
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, cx, cy, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
        if (bitmap == nullptr) {
            ADD_FAILURE() << path << " did not load";
            return {};
        }
        BITMAP record{};
        GetObjectA(bitmap, sizeof record, &record);
        width = record.bmWidth;
        height = record.bmHeight;
        std::vector<std::uint32_t> pixels = gdi_test::BitmapPixels(bitmap);
        DeleteObject(bitmap);
        return pixels;
    }

    test_support::ScratchFolder scratch_;
};

// Named .jpg whatever it is: the content decides.
TEST_P(PictureKinds, GiveWhatTheSamePixelsWrittenAsABmpGiveAtTheirOwnSizeAndScaled)
{
    const Bytes file = GetParam().file();
    const std::string picture = Write("picture.jpg", file);
    const std::string bmp = Write("same.bmp", gdi_test::BmpFile(Width, Height, GetParam().expected(file)));
    for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{640, 480}, std::pair{20, 11}}) {
        SCOPED_TRACE(testing::Message() << cx << "x" << cy);
        int width = 0, height = 0, bmpWidth = 0, bmpHeight = 0;
        const std::vector<std::uint32_t> pixels = Loaded(picture, cx, cy, width, height);
        const std::vector<std::uint32_t> reference = Loaded(bmp, cx, cy, bmpWidth, bmpHeight);
        EXPECT_EQ(width, bmpWidth);
        EXPECT_EQ(height, bmpHeight);
        ASSERT_EQ(pixels.size(), reference.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_EQ(pixels[i], reference[i]) << "pixel " << i % width << "," << i / width;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, PictureKinds, testing::ValuesIn(KindCases),
                         [](const testing::TestParamInfo<KindCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(GifFrames, OnePlacedOnALargerScreenStandsOnBlack)
{
    const Bytes file = picture_test::EncodeGif(
        Drawing(false), {.left = 5, .top = 3, .screenWidth = Width + 9, .screenHeight = Height + 9});
    const platform::PictureReading reading = platform::ReadPicture(file);
    ASSERT_TRUE(reading.picture) << reading.problem;
    const picture_test::Pixels placed = Placed();
    EXPECT_EQ(reading.picture->width, placed.width);
    EXPECT_EQ(reading.picture->height, placed.height);
    EXPECT_EQ(reading.picture->pixels, placed.argb);
}

// A photo far larger than the screen is decoded at a fraction of its size, at least the
// screen's: what it gives then is libjpeg's own decode at that scale.
TEST(JpegScaling, DecodesAFarLargerPhotoAtTheLargestFractionStillAsLargeAsTheTarget)
{
    picture_test::Pixels photo{2700, 1100, {}};
    for (int y = 0; y < photo.height; ++y) {
        for (int x = 0; x < photo.width; ++x) {
            photo.argb.push_back(0xFF000000u | std::uint32_t(x * 255 / photo.width) << 16 |
                                 std::uint32_t(y * 255 / photo.height) << 8 | 0x40);
        }
    }
    const Bytes file = picture_test::EncodeJpeg(photo, {});
    struct Case {
        int targetWidth, targetHeight, width, height;
    };
    // 2700x1100 at 1/4 is 675x275, at 1/2 1350x550.
    for (const Case c : {Case{640, 240, 675, 275}, Case{640, 480, 1350, 550}, Case{1400, 100, 2700, 1100},
                         Case{0, 0, 2700, 1100}, Case{200, 0, 2700, 1100}, Case{300, 100, 338, 138}}) {
        SCOPED_TRACE(testing::Message() << c.targetWidth << "x" << c.targetHeight);
        const platform::PictureReading reading = platform::ReadPicture(file, c.targetWidth, c.targetHeight);
        ASSERT_TRUE(reading.picture) << reading.problem;
        EXPECT_EQ(reading.picture->width, c.width);
        EXPECT_EQ(reading.picture->height, c.height);
    }
    // At 1/4, the pixels libjpeg itself gives at that scale.
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = 4;
    jpeg_start_decompress(&info);
    std::vector<std::uint32_t> reference;
    std::vector<JSAMPLE> row(info.output_width * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::size_t x = 0; x < info.output_width; ++x) {
            reference.push_back(std::uint32_t{row[3 * x]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 |
                                row[3 * x + 2]);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    EXPECT_EQ(platform::ReadPicture(file, 640, 240).picture->pixels, reference);
}

// The upright picture: red, green, blue and white quarters from the top left, clockwise but for
// the last two (top left, top right, bottom left, bottom right), 32x16.
constexpr std::uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF;

picture_test::Pixels Quarters(int width, int height, std::uint32_t topLeft, std::uint32_t topRight,
                              std::uint32_t bottomLeft, std::uint32_t bottomRight)
{
    picture_test::Pixels pixels{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            pixels.argb.push_back(
                0xFF000000u | (bottom ? (right ? bottomRight : bottomLeft) : (right ? topRight : topLeft)));
        }
    }
    return pixels;
}

struct OrientationCase {
    int orientation;
    // The stored picture's quarters, as a camera held that way stores the upright picture; the
    // first four keep its 32x16, the others are 16x32.
    std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
};

// Each as TIFF defines the orientation: where the stored rows and columns stand when shown.
constexpr OrientationCase OrientationCases[] = {
    {1, Red, Green, Blue, White}, // rows top to bottom, columns left to right
    {2, Green, Red, White, Blue}, // columns from the right
    {3, White, Blue, Green, Red}, // rows from the bottom, columns from the right
    {4, Blue, White, Red, Green}, // rows from the bottom
    {5, Red, Blue, Green, White}, // rows are the shown columns, from the left
    {6, Green, White, Red, Blue}, // rows are the shown columns from the right, read down
    {7, White, Green, Blue, Red}, // rows are the shown columns from the right, read up
    {8, Blue, Red, White, Green}, // rows are the shown columns from the left, read up
};

TEST(JpegOrientation, EveryExifOrientationShowsThePictureUpright)
{
    for (const bool bigEndian : {false, true}) {
        for (const OrientationCase& c : OrientationCases) {
            SCOPED_TRACE(testing::Message()
                         << "orientation " << c.orientation << (bigEndian ? ", big-endian" : ""));
            const bool turned = c.orientation >= 5;
            const picture_test::Pixels stored = Quarters(turned ? 16 : 32, turned ? 32 : 16, c.topLeft,
                                                         c.topRight, c.bottomLeft, c.bottomRight);
            const Bytes file = picture_test::EncodeJpeg(
                stored, {JpegOptions::Colour::Rgb, false, 100, c.orientation, bigEndian});
            const platform::PictureReading reading = platform::ReadPicture(file);
            ASSERT_TRUE(reading.picture) << reading.problem;
            ASSERT_EQ(reading.picture->width, 32);
            ASSERT_EQ(reading.picture->height, 16);
            const auto near = [&](int x, int y, std::uint32_t colour) {
                const std::uint32_t p = reading.picture->pixels[static_cast<std::size_t>(y * 32 + x)];
                for (int shift = 0; shift < 24; shift += 8) {
                    if (std::abs(int(p >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 24) {
                        return testing::AssertionFailure()
                               << std::hex << p << " at " << std::dec << x << "," << y;
                    }
                }
                return testing::AssertionSuccess();
            };
            EXPECT_TRUE(near(4, 4, Red));
            EXPECT_TRUE(near(27, 4, Green));
            EXPECT_TRUE(near(4, 11, Blue));
            EXPECT_TRUE(near(27, 11, White));
        }
    }
}

TEST(JpegCmyk, AnAdobeCmykFileShowsItsColours)
{
    const Bytes file = picture_test::EncodeJpeg(Quarters(32, 16, Red, Green, Blue, White),
                                                {JpegOptions::Colour::Cmyk, false, 100});
    const platform::PictureReading reading = platform::ReadPicture(file);
    ASSERT_TRUE(reading.picture) << reading.problem;
    const std::uint32_t expected[] = {Red, Green, Blue, White};
    const int at[][2] = {{4, 4}, {27, 4}, {4, 11}, {27, 11}};
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t p = reading.picture->pixels[static_cast<std::size_t>(at[i][1] * 32 + at[i][0])];
        for (int shift = 0; shift < 24; shift += 8) {
            EXPECT_NEAR(int(p >> shift & 0xFF), int(expected[i] >> shift & 0xFF), 8)
                << i << std::hex << " " << p;
        }
    }
}

} // namespace

namespace {

// A PNG chunk's checksum, so that a changed header is still a well-formed chunk.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

void Put32(Bytes& file, std::size_t at, std::uint32_t value, bool bigEndian = true)
{
    for (int i = 0; i < 4; ++i) {
        file[at + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
    }
}

// A small PNG whose header says another size, its checksum made right: the lie is in the size.
Bytes PngClaiming(std::uint32_t width, std::uint32_t height)
{
    Bytes file = picture_test::EncodePng(Drawing(false), {PngKind::Grey, 1});
    // The signature, then IHDR's length and type; the width and height open its data.
    Put32(file, 16, width);
    Put32(file, 20, height);
    Put32(file, 29, Crc32(file.data() + 12, 17));
    return file;
}

Bytes Half(Bytes file)
{
    file.resize(file.size() / 2);
    return file;
}

// A JPEG whose frame header says another size.
Bytes JpegClaiming(std::uint16_t width, std::uint16_t height)
{
    Bytes file = picture_test::EncodeJpeg(Drawing(false), {});
    for (std::size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = static_cast<std::uint8_t>(height >> 8),
                     file[i + 6] = static_cast<std::uint8_t>(height);
            file[i + 7] = static_cast<std::uint8_t>(width >> 8),
                     file[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return file;
}

struct HostileCase {
    const char* name;
    std::function<Bytes()> file;
    const char* problem;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

const HostileCase HostileCases[] = {
    {"Empty", [] { return Bytes{}; }, "not a picture: the file is empty"},
    {"TextNamedJpg", [] { return Bytes{'h', 'o', 'l', 'i', 'd', 'a', 'y', '\n'}; },
     "not a BMP, PNG, JPEG, WebP or GIF file"},
    {"PdfNamedJpg", [] { return Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '7', '\n'}; },
     "not a BMP, PNG, JPEG, WebP or GIF file"},
    {"PngTruncated", [] { return Half(picture_test::EncodePng(Drawing(false), {})); }, "truncated PNG data"},
    {"PngSignatureOnly", [] { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; },
     "truncated PNG data"},
    // 400 megapixels declared in a few hundred bytes: refused before anything is decoded.
    {"PngBomb", [] { return PngClaiming(20000, 20000); },
     "larger than the pixel limit: 20000x20000 pixels, more than 64 megapixels"},
    {"PngTooWide", [] { return PngClaiming(70000, 1); },
     "larger than the pixel limit: 70000x1 pixels, more than 65535 on a side"},
    {"PngHeaderLies", [] { return PngClaiming(4000, 3000); }, "a corrupt PNG: Not enough image data"},
    {"PngBadChecksum",
     [] {
         Bytes file = picture_test::EncodePng(Drawing(false), {});
         file[16] ^= 1;
         return file;
     },
     "a corrupt PNG: IHDR: CRC error"},
    {"JpegTruncated", [] { return Half(picture_test::EncodeJpeg(Drawing(false), {})); },
     "truncated JPEG data"},
    {"JpegProgressiveTruncated",
     [] {
         return Half(picture_test::EncodeJpeg(Drawing(false), {JpegOptions::Colour::Rgb, true}));
     },
     "truncated JPEG data"},
    {"JpegBomb", [] { return JpegClaiming(60000, 60000); },
     "larger than the pixel limit: 60000x60000 pixels, more than 64 megapixels"},
    {"JpegHeaderLies", [] { return JpegClaiming(4000, 3000); },
     "a corrupt JPEG: its data ends before the picture does"},
    // Each scan is a pass over the whole picture: thousands of them make a small file slow.
    {"JpegOfTooManyScans",
     [] {
         return picture_test::EncodeJpeg(Drawing(false),
                                         {.colour = JpegOptions::Colour::Grey, .everyScan = true});
     },
     "a JPEG of more scans than any real one has"},
    {"JpegSignatureThenNothing",
     [] {
         return Bytes{0xFF, 0xD8, 0xFF};
     },
     "truncated JPEG data"},
    {"WebpTruncated", [] { return Half(picture_test::EncodeWebp(Drawing(false), true, false)); },
     "truncated WebP data"},
    {"WebpBomb",
     [] {
         // A lossless stream's 14-bit width and height less one follow its signature byte.
         Bytes file = picture_test::EncodeWebp(Drawing(false), true, false);
         Put32(file, 21, (file[24] & 0xF0u) << 24 | 0x0FFFFFFF, false);
         return file;
     },
     "larger than the pixel limit: 16384x16384 pixels, more than 64 megapixels"},
    {"GifTruncated", [] { return Half(picture_test::EncodeGif(Drawing(false), {})); }, "truncated GIF data"},
    {"GifBomb",
     [] { return picture_test::EncodeGif(Drawing(false), {.screenWidth = 65535, .screenHeight = 65535}); },
     "larger than the pixel limit: 65535x65535 pixels, more than 64 megapixels"},
    {"GifWithoutAFrame", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}; },
     "a GIF without a picture"},
};

class HostileFiles : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, AreRefusedWithTheirReason)
{
    const platform::PictureReading reading = platform::ReadPicture(GetParam().file(), 640, 480);
    EXPECT_FALSE(reading.picture);
    EXPECT_EQ(reading.problem, GetParam().problem);
}

// A missing library is named, with what the dynamic loader said.
TEST(ImageLibraries, AMissingOneIsNamedWithTheLoadersReason)
{
    std::string error;
    EXPECT_EQ(platform::OpenImageLibrary("liblumiblend-none.so.0", "libnone", error), nullptr);
    EXPECT_EQ(error.rfind("cannot load libnone (liblumiblend-none.so.0: ", 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(, HostileFiles, testing::ValuesIn(HostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
