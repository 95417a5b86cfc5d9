/*
 * Holds the BMP reader to its decisions on a library of sample files and on small files built in
 * memory. Tables name a file and what must come of it: a rejection text, the same pixels as
 * another file, single known pixels, or a picture computed from a recipe. The tests load the
 * bytes, pass them to ReadBmp and compare, and some walk whole folders so that an added file is
 * covered too. A replaced operator new records the largest block requested; a test sets that mark
 * to 0 just before the call and reads it just after.
 */
#include "platform/bmp/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

using platform::BmpFault;
using platform::BmpReading;
using platform::Describe;
using platform::Picture;
using platform::ReadBmp;

// Every allocation of this program passes through here, so a test can see the largest block
// the reader asked for while it looked at a file. Kept out of line, so that the compiler does
// not pair an inlined free() with a new-expression and warn.
namespace {
// A high-water mark of single requests, not a running total. It is a plain variable, so the figure
// holds only while one thread allocates.
std::size_t LargestAllocation = 0;
}

// Replaces the global operator for the whole program, the standard library's vectors and strings
// included.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    // Noted before the attempt, so a huge request that malloc refuses is still seen.
    LargestAllocation = std::max(LargestAllocation, size);
    // malloc(0) may return null, but operator new must give a distinct block even for size 0, so
    // one byte is asked for.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    // Callers of this form rely on an exception and do not check for null.
    throw std::bad_alloc();
}

// Must stay paired with the replacement above: the block came from malloc, so it has to go back
// through free.
[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

// The compiler may pick this sized form for a delete; free has no use for the size.
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

// A rejected file may cost the reader no more than a small picture's worth of memory.
constexpr std::size_t SmallBudget = 64 * 1024;

// The folder comes from the build as a macro. File names in the tables are relative to it.
const std::filesystem::path DataRoot = LUMIBLEND_TEST_DATA;

// A file that cannot be opened fails the test but still yields an empty vector, since a fatal
// assertion is not possible in a function that returns a value. The reader then turns those bytes
// down as an empty file.
std::vector<std::uint8_t> FileBytes(const std::string& name)
{
    std::ifstream in(DataRoot / name, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The .bmp files of one folder, as names relative to the data root, sorted.
std::vector<std::string> FilesIn(const std::string& folder)
{
    // Not recursive, and the extension must be lower-case. Directory order is unspecified, so
    // sorting keeps failures in the same order from run to run.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DataRoot / folder)) {
        if (entry.path().extension() == ".bmp") {
            // Joined with a plain slash so that the result equals the names written in the tables,
            // which tests look up as strings.
            names.push_back(folder + "/" + entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// For tests that also want the reason for a rejection; Decode keeps only the picture.
BmpReading Read(const std::string& name)
{
    return ReadBmp(FileBytes(name));
}

std::optional<Picture> Decode(const std::string& name)
{
    // Moves the pixels out of the temporary reading instead of copying them.
    return std::move(Read(name).picture);
}

// Rows are packed with the top one first: in a picture 640 wide, (3, 2) is element 2 * 640 + 3 =
// 1283. There is no bounds check, so callers must know the size.
std::uint32_t At(const Picture& picture, int x, int y)
{
    return picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                          static_cast<std::size_t>(x)];
}

// Pixels are 0x00RRGGBB: a shift of 16 gives red, 8 green, 0 blue, and 24 the unused top byte.
int Channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>(pixel >> shift & 0xFF);
}

// Names the first pixel where two pictures differ by more than `tolerance` in a channel.
::testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual, int tolerance = 0)
{
    // Sizes are compared first because At() would otherwise read outside the smaller picture.
    if (expected.width != actual.width || expected.height != actual.height) {
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height
                                             << ", expected " << expected.width << "x" << expected.height;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::uint32_t want = At(expected, x, y);
            const std::uint32_t got = At(actual, x, y);
            for (int shift : {0, 8, 16, 24}) {
                // The tolerance applies to colour only; the top byte must match exactly.
                if (std::abs(Channel(want, shift) - Channel(got, shift)) > (shift == 24 ? 0 : tolerance)) {
                    return ::testing::AssertionFailure()
                           << std::hex << "pixel (" << std::dec << x << ", " << y << ") is 0x" << std::hex
                           << got << ", expected 0x" << want;
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ReadBmp, DecodesEveryGoodFile)
{
    for (const char* folder : {"bmpsuite/g", "bmp-edge/g"}) {
        const std::vector<std::string> names = FilesIn(folder);
        // An empty folder would let the loop pass without testing anything.
        ASSERT_FALSE(names.empty()) << folder;
        for (const std::string& name : names) {
            const BmpReading reading = Read(name);
            const std::optional<Picture>& picture = reading.picture;
            ASSERT_TRUE(picture) << name << ": " << Describe(reading.rejection);
            EXPECT_EQ(picture->pixels.size(),
                      static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height))
                << name;
            EXPECT_TRUE(std::all_of(picture->pixels.begin(), picture->pixels.end(),
                                    [](std::uint32_t p) { return p >> 24 == 0; }))
                << name << ": the top byte of a pixel is always 0";
        }
    }
}

// Bad only in fields the reader ignores (biSizeImage, pixels per metre, bfSize): their pixels
// are whole, so they decode, and show the picture of g/pal1.
const std::set<std::string> BadOnlyInIgnoredFields = {
    "bmpsuite/b/badbitssize.bmp",
    "bmpsuite/b/baddens1.bmp",
    "bmpsuite/b/baddens2.bmp",
    "bmpsuite/b/badfilesize.bmp",
};

// The memory limit applies to each file in these folders, including the four that do decode, so
// their pictures must fit in it too.
TEST(ReadBmp, GivesNoPictureForABadFileAndAllocatesLittle)
{
    const std::optional<Picture> pal1 = Decode("bmpsuite/g/pal1.bmp");
    ASSERT_TRUE(pal1);
    for (const char* folder : {"bmpsuite/b", "bmp-edge/b", "bmpsuite/x"}) {
        const std::vector<std::string> names = FilesIn(folder);
        ASSERT_FALSE(names.empty()) << folder;
        for (const std::string& name : names) {
            // Loaded before the mark is reset, so the buffer holding the file is not charged to
            // the reader.
            const std::vector<std::uint8_t> bytes = FileBytes(name);
            LargestAllocation = 0;
            const BmpReading reading = ReadBmp(bytes);
            EXPECT_LE(LargestAllocation, SmallBudget) << name;
            // These must decode, and to the right pixels: simply being accepted is not enough.
            if (BadOnlyInIgnoredFields.count(name) != 0) {
                ASSERT_TRUE(reading.picture) << name << ": " << Describe(reading.rejection);
                EXPECT_TRUE(SamePicture(*pal1, *reading.picture)) << name;
            } else {
                EXPECT_FALSE(reading.picture) << name;
                // Beyond "not a BMP file", a person needs the particulars to act on.
                EXPECT_TRUE(reading.rejection.fault == BmpFault::NotBmp || !reading.rejection.detail.empty())
                    << name << " is rejected without saying what is wrong: " << Describe(reading.rejection);
            }
        }
    }
}

struct RejectionCase {
    const char* name;
    // The complete text of Describe: the kind of fault, then a colon and the detail when there is
    // one. An oversized height is told as a magnitude, so the smallest 32-bit height reads
    // 2147483648.
    const char* rejection;
};

// A file for each way the reader turns one down, and what a person is told about it.
const RejectionCase RejectionCases[] = {
    {"bmp-edge/b/empty.bmp", "not a BMP file: the file is empty"},
    {"bmp-edge/b/one-byte.bmp", "not a BMP file"},
    {"bmp-edge/b/png-signature.bmp", "not a BMP file"},
    {"bmp-edge/b/signature-MB.bmp", "not a BMP file"},
    {"bmp-edge/b/signature-only.bmp", "truncated or corrupt: truncated file header"},
    {"bmp-edge/b/infoheader-truncated.bmp", "truncated or corrupt: truncated header"},
    {"bmp-edge/b/headersize-8.bmp", "truncated or corrupt: a header of 8 bytes, which no BMP has"},
    {"bmpsuite/b/badplanes.bmp", "truncated or corrupt: 30000 planes, not 1"},
    {"bmp-edge/b/width-zero.bmp", "truncated or corrupt: a picture of 0x16 pixels"},
    {"bmp-edge/b/bpp7.bmp", "a BMP this reader does not take: 7 bits per pixel"},
    {"bmp-edge/b/compression-99.bmp", "a BMP this reader does not take: compression 99"},
    {"bmp-edge/b/bitfields-24bpp.bmp", "a BMP this reader does not take: bitfields at 24 bits per pixel"},
    {"bmp-edge/b/rgb24-30000x23000-nodata.bmp",
     "larger than the pixel limit: 30000x23000 pixels, more than 64 megapixels"},
    {"bmp-edge/b/rle8-65536x1-eob.bmp",
     "larger than the pixel limit: 65536x1 pixels, more than 65535 on a side"},
    {"bmp-edge/b/height-int-min.bmp",
     "larger than the pixel limit: 16x2147483648 pixels, more than 65535 on a side"},
    {"bmp-edge/b/rle4-topdown.bmp", "truncated or corrupt: a compressed picture stored top-down"},
    {"bmp-edge/b/offbits-beyond-eof.bmp",
     "truncated or corrupt: the pixel data would start beyond the end of the file"},
    {"bmp-edge/b/rgb24-pixels-half.bmp", "truncated or corrupt: truncated pixel data"},
    {"bmp-edge/b/bitfields-overlap.bmp", "truncated or corrupt: bad colour masks"},
    {"bmpsuite/b/pal8badindex.bmp", "truncated or corrupt: colour index beyond the palette"},
    {"bmp-edge/b/rle8-truncated-mid-run.bmp", "truncated or corrupt: truncated RLE data"},
};

TEST(ReadBmp, SaysWhyItTurnsAFileDown)
{
    for (const RejectionCase& c : RejectionCases) {
        const BmpReading reading = Read(c.name);
        EXPECT_FALSE(reading.picture) << c.name;
        // Compared word for word, so a change to a message has to be made in the table as well.
        EXPECT_EQ(Describe(reading.rejection), c.rejection) << c.name;
    }
}

struct QuestionableCase {
    const char* name;
    const char* rejection; // what the reader says of the file; nullptr: it decodes
    // Printed when a check fails, so the reader of the failure sees which choice was broken.
    const char* why;
};

// What the reader does with each questionable file, and why.
const QuestionableCase QuestionableCases[] = {
    {"bmpsuite/q/pal1huffmsb.bmp", "a BMP this reader does not take: a 64-byte OS/2 2.x header",
     "OS/2 2.x header and Huffman coding"},
    {"bmpsuite/q/pal1p1.bmp", nullptr, "a one-entry palette, and every pixel uses it"},
    {"bmpsuite/q/pal2.bmp", "a BMP this reader does not take: 2 bits per pixel",
     "2 bits per pixel exists only on Windows CE"},
    {"bmpsuite/q/pal2color.bmp", "a BMP this reader does not take: 2 bits per pixel", "2 bits per pixel"},
    {"bmpsuite/q/pal4rlecut.bmp", nullptr, "early end of line and of bitmap: the rest is black"},
    {"bmpsuite/q/pal4rletrns.bmp", nullptr, "pixels skipped by deltas are black"},
    {"bmpsuite/q/pal8offs.bmp", nullptr, "pixels start at bfOffBits, not after the palette"},
    {"bmpsuite/q/pal8os2-hs.bmp", nullptr, "reserved fields ignored"},
    {"bmpsuite/q/pal8os2-sz.bmp", nullptr, "bfSize ignored"},
    {"bmpsuite/q/pal8os2sp.bmp", nullptr, "OS/2 palette shorter than 256, sized by bfOffBits"},
    {"bmpsuite/q/pal8os2v2-16.bmp", "a BMP this reader does not take: a 16-byte OS/2 2.x header",
     "16-byte OS/2 2.x header"},
    {"bmpsuite/q/pal8os2v2-40sz.bmp", nullptr, "bfSize ignored"},
    {"bmpsuite/q/pal8os2v2-sz.bmp", "a BMP this reader does not take: a 64-byte OS/2 2.x header",
     "64-byte OS/2 2.x header"},
    {"bmpsuite/q/pal8os2v2.bmp", "a BMP this reader does not take: a 64-byte OS/2 2.x header",
     "64-byte OS/2 2.x header"},
    {"bmpsuite/q/pal8oversizepal.bmp", nullptr, "300 palette entries stored; the first 256 are used"},
    {"bmpsuite/q/pal8rlecut.bmp", nullptr, "early end of line and of bitmap: the rest is black"},
    {"bmpsuite/q/pal8rletrns.bmp", nullptr, "pixels skipped by deltas are black"},
    {"bmpsuite/q/rgb16-231.bmp", nullptr, "any contiguous masks"},
    {"bmpsuite/q/rgb16-3103.bmp", nullptr, "a 10-bit channel keeps its top 8 bits"},
    {"bmpsuite/q/rgb16faketrns.bmp", nullptr, "the unused top bit is ignored"},
    {"bmpsuite/q/rgb24jpeg.bmp", "a BMP this reader does not take: JPEG-compressed", "embedded JPEG"},
    {"bmpsuite/q/rgb24largepal.bmp", nullptr, "a palette the pixels do not use, skipped"},
    {"bmpsuite/q/rgb24lprof.bmp", nullptr, "the linked profile is never opened"},
    {"bmpsuite/q/rgb24png.bmp", "a BMP this reader does not take: PNG-compressed", "embedded PNG"},
    {"bmpsuite/q/rgb24rle24.bmp", "a BMP this reader does not take: a 64-byte OS/2 2.x header",
     "OS/2 2.x header and RLE24"},
    {"bmpsuite/q/rgb32-111110.bmp", nullptr, "11- and 10-bit channels keep their top 8 bits"},
    {"bmpsuite/q/rgb32-7187.bmp", nullptr, "an 18-bit channel keeps its top 8 bits"},
    {"bmpsuite/q/rgb32-xbgr.bmp", nullptr, "masks in a version 5 header"},
    {"bmpsuite/q/rgb32fakealpha.bmp", nullptr, "the top byte is not alpha"},
    {"bmpsuite/q/rgb32h52.bmp", nullptr, "masks in a 52-byte header"},
    {"bmpsuite/q/rgba16-1924.bmp", nullptr, "colour taken, alpha ignored"},
    {"bmpsuite/q/rgba16-4444.bmp", nullptr, "colour taken, alpha ignored"},
    {"bmpsuite/q/rgba16-5551.bmp", nullptr, "colour taken, alpha ignored"},
    {"bmpsuite/q/rgba32-1.bmp", nullptr, "colour taken, alpha ignored"},
    {"bmpsuite/q/rgba32-1010102.bmp", nullptr, "colour taken, alpha ignored"},
    {"bmpsuite/q/rgba32-2.bmp", nullptr, "colour taken, alpha ignored"},
    {"bmpsuite/q/rgba32-61754.bmp", nullptr, "colour taken, alpha ignored"},
    {"bmpsuite/q/rgba32-81284.bmp", nullptr, "colour taken, alpha ignored"},
    {"bmpsuite/q/rgba32abf.bmp", "a BMP this reader does not take: alpha bitfields",
     "BI_ALPHABITFIELDS exists only on Windows CE"},
    {"bmpsuite/q/rgba32h56.bmp", nullptr, "masks in a 56-byte header"},
    {"bmpsuite/q/rgba64.bmp", "a BMP this reader does not take: 64 bits per pixel", "64 bits per pixel"},
    {"bmp-edge/q/offbits-zero.bmp", nullptr, "bfOffBits 0: the pixels follow the headers"},
    {"bmp-edge/q/pal4-clrused17.bmp", nullptr, "clrUsed 17 at 4 bits: the first 16 entries are used"},
    {"bmp-edge/q/rgb16-mask-beyond-bpp.bmp", nullptr, "mask bits beyond the pixel are dropped"},
    {"bmp-edge/q/rgb24-no-final-padding.bmp", nullptr, "the missing padding carries no pixels"},
    {"bmp-edge/q/rgb24-sizeimage-1.bmp", nullptr, "biSizeImage ignored"},
    {"bmp-edge/q/rle8-bitcount4.bmp", "a BMP this reader does not take: RLE8-compressed at 4 bits per pixel",
     "BI_RLE8 needs 8 bits per pixel"},
    {"bmp-edge/q/rle8-no-eob.bmp", nullptr, "the data covers the whole picture without an end of bitmap"},
    {"bmp-edge/q/rle8-run-past-edge.bmp", nullptr, "an encoded run is cut at the row's end"},
    {"bmp-edge/q/rle8-sizeimage-zero.bmp", nullptr, "RLE data runs to the end of the file"},
};

TEST(ReadBmp, HandlesEveryQuestionableFileAsChosen)
{
    // Collects the names in the table for the second loop, which demands an entry for each file in
    // the folders. A new questionable file thus fails the test until its outcome has been decided.
    std::set<std::string> listed;
    for (const QuestionableCase& c : QuestionableCases) {
        listed.insert(c.name);
        const BmpReading reading = Read(c.name);
        // Only the fact that it decodes is checked here; the pixels of many of these files are
        // compared in other tests.
        if (c.rejection == nullptr) {
            EXPECT_TRUE(reading.picture) << c.name << " (" << c.why << "): " << Describe(reading.rejection);
        } else {
            EXPECT_FALSE(reading.picture) << c.name << " (" << c.why << ") decoded";
            EXPECT_EQ(Describe(reading.rejection), c.rejection) << c.name << " (" << c.why << ")";
        }
    }
    for (const char* folder : {"bmpsuite/q", "bmp-edge/q"}) {
        for (const std::string& name : FilesIn(folder)) {
            // A set counts a name as 0 or 1, so this asks only whether the file is listed.
            EXPECT_EQ(listed.count(name), 1u) << name << " has no entry in the table";
        }
    }
}

// Examples of the tolerance: five bits give 255 / 31 / 2 = 4.1, so 4; four bits give 255 / 15 / 2
// = 8.5, so 8; three bits cut by truncation give a whole step, 255 / 7 = 36.4, so 37.
struct SameCase {
    const char* reference;
    const char* file;
    int tolerance; // per channel: the rounding of channels narrower than 8 bits
};

// Files of the suite that show one picture in different encodings. Channels of n < 8 bits
// may differ from the 8-bit original by half a step (255 / (2^n - 1) / 2), or a whole step
// where the suite quantised by truncation; channels wider than 8 bits by 1.
const SameCase SameCases[] = {
    {"bmpsuite/g/pal8.bmp", "bmpsuite/g/pal8-0.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/g/pal8rle.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/g/pal8topdown.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/g/pal8v4.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/g/pal8v5.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/g/pal8os2.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/q/pal8offs.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/q/pal8os2-hs.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/q/pal8os2-sz.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/q/pal8os2sp.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/q/pal8os2v2-40sz.bmp", 0},
    {"bmpsuite/g/pal8.bmp", "bmpsuite/q/pal8oversizepal.bmp", 0},
    {"bmpsuite/g/pal4.bmp", "bmpsuite/g/pal4rle.bmp", 0},
    {"bmpsuite/g/pal1.bmp", "bmpsuite/g/pal1wb.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/g/rgb24pal.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/g/rgb32.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/g/rgb32bf.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/g/rgb32bfdef.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgb24largepal.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgb24lprof.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgb32-xbgr.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgb32fakealpha.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgb32h52.bmp", 0},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgb32-111110.bmp", 1},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgb32-7187.bmp", 1},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/g/rgb16.bmp", 4},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/g/rgb16-565.bmp", 4},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgba16-5551.bmp", 4},
    {"bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgb16-3103.bmp", 37},
    {"bmpsuite/g/rgb16.bmp", "bmpsuite/g/rgb16bfdef.bmp", 0},
    {"bmpsuite/g/rgb16.bmp", "bmpsuite/q/rgb16faketrns.bmp", 0},
    {"bmpsuite/g/rgb16-565.bmp", "bmpsuite/g/rgb16-565pal.bmp", 0},
    // The alpha files show another picture: its colours, whatever the alpha says.
    {"bmpsuite/q/rgba32-1.bmp", "bmpsuite/q/rgba32-2.bmp", 0},
    {"bmpsuite/q/rgba32-1.bmp", "bmpsuite/q/rgba32h56.bmp", 0},
    {"bmpsuite/q/rgba32-1.bmp", "bmpsuite/q/rgba32-1010102.bmp", 1},
    {"bmpsuite/q/rgba32-1.bmp", "bmpsuite/q/rgba32-81284.bmp", 1},
    {"bmpsuite/q/rgba32-1.bmp", "bmpsuite/q/rgba32-61754.bmp", 4},
    {"bmpsuite/q/rgba32-1.bmp", "bmpsuite/q/rgba16-4444.bmp", 8},
};

TEST(ReadBmp, EncodingsOfOnePictureDecodeAlike)
{
    // Many rows share a reference, so each one is decoded once and kept under its name.
    std::map<std::string, Picture> references;
    for (const SameCase& c : SameCases) {
        if (references.count(c.reference) == 0) {
            std::optional<Picture> reference = Decode(c.reference);
            ASSERT_TRUE(reference) << c.reference;
            // Reached only after the assertion above, because dereferencing an empty optional is
            // undefined.
            references.emplace(c.reference, std::move(*reference));
        }
        const std::optional<Picture> picture = Decode(c.file);
        ASSERT_TRUE(picture) << c.file;
        EXPECT_TRUE(SamePicture(references.at(c.reference), *picture, c.tolerance))
            << c.file << " against " << c.reference;
    }
}

TEST(ReadBmp, LeavesPixelsThatRleSkipsBlack)
{
    // Pairs the complete picture with a file whose RLE data leaves parts of it out.
    const std::pair<const char*, const char*> cases[] = {
        {"bmpsuite/g/pal8.bmp", "bmpsuite/q/pal8rlecut.bmp"},
        {"bmpsuite/g/pal8.bmp", "bmpsuite/q/pal8rletrns.bmp"},
        {"bmpsuite/g/pal4.bmp", "bmpsuite/q/pal4rlecut.bmp"},
        {"bmpsuite/g/pal4.bmp", "bmpsuite/q/pal4rletrns.bmp"},
    };
    for (const auto& [referenceName, name] : cases) {
        const std::optional<Picture> reference = Decode(referenceName);
        const std::optional<Picture> picture = Decode(name);
        ASSERT_TRUE(reference && picture) << name;
        // Fatal, because the loop below indexes both pictures with one counter.
        ASSERT_EQ(picture->pixels.size(), reference->pixels.size()) << name;
        std::size_t skipped = 0;
        for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
            // A skipped pixel that is black in the reference too looks the same in both and is not
            // counted, so the count is a lower bound.
            if (picture->pixels[i] != reference->pixels[i]) {
                EXPECT_EQ(picture->pixels[i], 0u)
                    << name << ": pixel " << i << " is neither the picture's nor black";
                ++skipped;
            }
        }
        // Guards against a file in which nothing is skipped, for which the loop would have nothing
        // to check.
        EXPECT_GT(skipped, 100u) << name << " skips pixels, which must show black";
    }
}

struct KnownPixel {
    const char* file;
    int x;
    int y;
    // 0xRRGGBB, compared exactly.
    std::uint32_t colour;
};

// The suite's picture: red, green, blue and grey columns darkening downwards, and "BMP" in
// white outlined in black. A picture upside down, mirrored or with red and blue swapped fails.
const KnownPixel KnownPixels[] = {
    {"bmpsuite/g/rgb24.bmp", 0, 0, 0xFF0000},         {"bmpsuite/g/rgb24.bmp", 32, 0, 0x00FF00},
    {"bmpsuite/g/rgb24.bmp", 64, 0, 0x0000FF},        {"bmpsuite/g/rgb24.bmp", 0, 63, 0x000000},
    {"bmpsuite/g/rgb24.bmp", 28, 32, 0xFFFFFF},       {"bmpsuite/g/rgb24.bmp", 26, 32, 0x000000},
    {"bmpsuite/g/pal8.bmp", 0, 0, 0xFF0000},          {"bmpsuite/g/pal8.bmp", 32, 0, 0x00FF00},
    {"bmpsuite/g/pal8.bmp", 64, 0, 0x0000FF},         {"bmpsuite/g/pal8.bmp", 0, 63, 0x000000},
    {"bmpsuite/g/pal4.bmp", 0, 0, 0xFF0000},          {"bmpsuite/g/pal4.bmp", 64, 0, 0x0000FF},
    {"bmpsuite/g/rgb16.bmp", 0, 0, 0xFF0000},         {"bmpsuite/g/rgb16.bmp", 64, 0, 0x0000FF},
    {"bmpsuite/g/pal1.bmp", 0, 0, 0xFFFFFF},          {"bmpsuite/g/pal1.bmp", 0, 63, 0x000000},
    {"bmpsuite/g/pal1bg.bmp", 0, 0, 0x40FF40},        {"bmpsuite/g/pal1bg.bmp", 0, 63, 0x4040FF},
    {"bmpsuite/g/pal8nonsquare.bmp", 0, 0, 0xFF0000}, {"bmpsuite/g/pal8nonsquare.bmp", 0, 31, 0x000000},
    {"bmpsuite/g/pal8w124.bmp", 0, 0, 0xFF0000},      {"bmpsuite/g/pal8w124.bmp", 123, 60, 0x335566},
};

// Each kind of mistake hits a listed point: upside down, the red at (0, 0) would change places
// with the black of the bottom row; with red and blue swapped, (0, 0) would be blue and (64, 0)
// red.
TEST(ReadBmp, ShowsTheSuitePictureUpright)
{
    for (const KnownPixel& k : KnownPixels) {
        const std::optional<Picture> picture = Decode(k.file);
        ASSERT_TRUE(picture) << k.file;
        EXPECT_EQ(At(*picture, k.x, k.y), k.colour) << k.file << " at (" << k.x << ", " << k.y << ")";
    }
}

// How the edge pictures were made. Direct colour: a red block over the top-left quarter of
// each axis, red rising to the right, green rising downwards, blue a checkerboard of 4-pixel
// squares, each channel then cut to its field. Indexed: the block in the last entry, elsewhere
// entry (x/2 + y) mod 2^bpp. RLE: each row counted from the bottom is the row below plus one.
enum class Made { Gradient, Indexed, Rle8, Rle4 };

struct EdgePicture {
    const char* name;
    int width;
    int height;
    // Selects the branch of Expected that computes the pixels, and with it the meaning of bits.
    Made made;
    int bits[3]; // Gradient: red, green, blue field widths. Indexed: bpp, palette entry size.
};

// No pixels are listed: Expected derives each one from the size and recipe given here, so a wrong
// entry fails as a wrong picture. The RLE rows leave bits at zero because their recipes do not
// read them.
const EdgePicture EdgePictures[] = {
    {"bmp-edge/g/os2v1-pal1.bmp", 45, 20, Made::Indexed, {1, 3}},
    {"bmp-edge/g/os2v1-pal4.bmp", 45, 20, Made::Indexed, {4, 3}},
    {"bmp-edge/g/os2v1-rgb24.bmp", 45, 20, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/g/pal8-800x600.bmp", 800, 600, Made::Indexed, {8, 4}},
    {"bmp-edge/g/rgb16-555-oddwidth.bmp", 63, 33, Made::Gradient, {5, 5, 5}},
    {"bmp-edge/g/rgb16-565-topdown.bmp", 63, 33, Made::Gradient, {5, 6, 5}},
    {"bmp-edge/g/rgb24-1x1.bmp", 1, 1, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/g/rgb24-2000x3.bmp", 2000, 3, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/g/rgb24-3x2000.bmp", 3, 2000, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/g/rgb24-640x480.bmp", 640, 480, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/g/rgb24-topdown.bmp", 61, 37, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/g/rgb32-topdown.bmp", 61, 37, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/g/rle4-allrecords.bmp", 48, 20, Made::Rle4, {}},
    {"bmp-edge/g/rle8-allrecords.bmp", 48, 20, Made::Rle8, {}},
    {"bmp-edge/q/offbits-zero.bmp", 16, 8, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/q/pal4-clrused17.bmp", 20, 6, Made::Indexed, {4, 4}},
    {"bmp-edge/q/rgb16-mask-beyond-bpp.bmp", 20, 6, Made::Gradient, {5, 6, 5}},
    {"bmp-edge/q/rgb24-no-final-padding.bmp", 5, 4, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/q/rgb24-sizeimage-1.bmp", 16, 8, Made::Gradient, {8, 8, 8}},
    {"bmp-edge/q/rle8-no-eob.bmp", 48, 20, Made::Rle8, {}},
    {"bmp-edge/q/rle8-sizeimage-zero.bmp", 48, 20, Made::Rle8, {}},
};

// The bottom rows of the RLE pictures: every record kind, with absolute runs of 3, 4, 5 and 9.
const int Rle8BottomRow[48] = {1, 1,  1,  1,  1,  1,  1,  0, 1, 2, 0, 2, 4, 6, 8, 9, 0, 3, 6, 9, 4, 4, 7, 8,
                               9, 10, 11, 12, 13, 14, 15, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
// A single encoded run in RLE4 alternates between two entries, hence 0, 5, 0, 5 at the start and
// 3, 6, 3, 6 at the end, where the RLE8 row repeats one value.
const int Rle4BottomRow[48] = {0, 5,  0,  5,  0,  5,  0,  0, 1, 2, 0, 2, 4, 6, 8, 5, 0, 3, 6, 9, 0, 0, 7, 8,
                               9, 10, 11, 12, 13, 14, 15, 3, 6, 3, 6, 3, 6, 3, 6, 3, 6, 3, 6, 3, 6, 3, 6, 3};

// A field of n bits holds the top n bits of a channel and reads back as round(v*255/(2^n-1)).
int ThroughField(int channel, int bits)
{
    // top is the largest value the field can hold, and adding top / 2 turns the integer division
    // into rounding. With 5 bits, 0xC8 = 200 becomes 200 >> 3 = 25, then (25 * 255 + 15) / 31 =
    // 206. With 8 bits the channel comes back unchanged. bits must be from 1 to 8.
    const int top = (1 << bits) - 1;
    return ((channel >> (8 - bits)) * 255 + top / 2) / top;
}

// Computes full eight-bit channels first and cuts them to their fields last, the order in which
// such a file is made.
std::uint32_t Gradient(const EdgePicture& e, int x, int y)
{
    // The last column reaches 255. The floor of 1 avoids dividing by zero in a picture one pixel
    // wide or high.
    int red = 255 * x / std::max(e.width - 1, 1);
    int green = 255 * y / std::max(e.height - 1, 1);
    // Squares alternate as x / 4 + y / 4 turns odd and even: (3, 0) gives 0x28 and (4, 0) gives
    // 0xC8.
    int blue = (x / 4 + y / 4) % 2 != 0 ? 0xC8 : 0x28;
    // The block sits in one corner only, so a mirrored or flipped picture cannot match. It is at
    // least one pixel on each axis: 3 / 4 is 0, so a picture 3 wide gets a block 1 wide, and the
    // 1x1 picture is all block.
    if (x < std::max(1, e.width / 4) && y < std::max(1, e.height / 4)) {
        red = 0xFA;
        green = 0x14;
        blue = 0x1E;
    }
    return static_cast<std::uint32_t>(ThroughField(red, e.bits[0]) << 16 |
                                      ThroughField(green, e.bits[1]) << 8 | ThroughField(blue, e.bits[2]));
}

// Palette entry `index` of a file, read straight from its bytes: BGR, at the end of the headers.
std::uint32_t PaletteEntry(const std::vector<std::uint8_t>& file, int entrySize, int index)
{
    // The file header takes 14 bytes, and the next header begins with its own length; the low two
    // bytes are enough for the lengths used here. With a 40-byte header and 4-byte entries, entry
    // 3 is at 14 + 40 + 12 = 66. Nothing checks that the index lies within the file.
    const std::size_t at = 14 + (file[14] | file[15] << 8) + static_cast<std::size_t>(entrySize * index);
    return static_cast<std::uint32_t>(file[at + 2] << 16 | file[at + 1] << 8 | file[at]);
}

// Gives the colour a correct reader must show at (x, y), with y counted from the top. Indexed and
// RLE recipes yield a palette index, which is looked up in the file's own bytes, so the result
// does not depend on the reader being tested.
std::uint32_t Expected(const EdgePicture& e, const std::vector<std::uint8_t>& file, int x, int y)
{
    // The RLE recipes count rows from the bottom, as the files store them: with a height of 20,
    // row 19 becomes 0.
    const int fromBottom = e.height - 1 - y;
    switch (e.made) {
    case Made::Gradient: return Gradient(e, x, y);
    case Made::Indexed: {
        // For indexed pictures bits[0] is the pixel depth, so 4 gives 16 entries.
        const int entries = 1 << e.bits[0];
        const bool block = x < std::max(1, e.width / 4) && y < std::max(1, e.height / 4);
        // Inside the block it is the last entry. Elsewhere the index wraps: at 4 bits, x = 20 and
        // y = 6 give (10 + 6) % 16 = 0.
        return PaletteEntry(file, e.bits[1], block ? entries - 1 : (x / 2 + y) % entries);
    }
    // No wrap is needed: the row's largest value is 15, and 20 rows add at most 19, giving 34.
    case Made::Rle8: return PaletteEntry(file, 4, Rle8BottomRow[x] + fromBottom);
    // Four bits hold 0 to 15, so higher rows wrap: 15 on the bottom row is (15 + 3) % 16 = 2 three
    // rows up.
    case Made::Rle4: return PaletteEntry(file, 4, (Rle4BottomRow[x] + fromBottom) % 16);
    }
    // Each enumerator returns above; this only gives the function a value on every path.
    return 0;
}

TEST(ReadBmp, DecodesEdgePicturesToTheirExactPixels)
{
    for (const EdgePicture& e : EdgePictures) {
        // The same bytes go to the reader and to Expected, which takes its palette from them.
        const std::vector<std::uint8_t> file = FileBytes(e.name);
        const std::optional<Picture> picture = ReadBmp(file).picture;
        ASSERT_TRUE(picture) << e.name;
        ASSERT_EQ(picture->width, e.width) << e.name;
        ASSERT_EQ(picture->height, e.height) << e.name;
        Picture expected{e.width, e.height, {}};
        for (int y = 0; y < e.height; ++y) {
            for (int x = 0; x < e.width; ++x) {
                // Appended row by row from the top, the order in which Picture keeps its pixels.
                expected.pixels.push_back(Expected(e, file, x, y));
            }
        }
        // No tolerance is given, so the match must be exact.
        EXPECT_TRUE(SamePicture(expected, *picture)) << e.name;
    }
}

TEST(ReadBmp, CutsAnEncodedRunAtTheRowEnd)
{
    // A run of 200 on the bottom row of a 16x2 picture, then a run of 16 on the top row: the
    // first stops at its row's end instead of spilling into the next.
    const std::vector<std::uint8_t> file = FileBytes("bmp-edge/q/rle8-run-past-edge.bmp");
    const std::optional<Picture> picture = ReadBmp(file).picture;
    ASSERT_TRUE(picture);
    for (int x = 0; x < 16; ++x) {
        // RLE rows are stored from the bottom up, so the first run, of entry 3, belongs to row 1
        // and the second, of entry 5, to row 0. If the long run spilled over, row 0 would show
        // entry 3.
        EXPECT_EQ(At(*picture, x, 1), PaletteEntry(file, 4, 3)) << x;
        EXPECT_EQ(At(*picture, x, 0), PaletteEntry(file, 4, 5)) << x;
    }
}

// A BMP file of our own, for the cases the folders do not pin down to one pixel.
struct BmpFile {
    // The order of the fields is part of the interface: tests fill them by position, as in {2, 1,
    // 8, 0, table, pixels}.
    std::int32_t width = 1;
    // A negative height stores the rows top-down.
    std::int32_t height = 1;
    std::uint16_t bitCount = 24;
    // The tests use 0 for uncompressed, 1 for RLE8 and 3 for bitfields.
    std::uint32_t compression = 0;
    std::vector<std::uint8_t> table; // masks or palette, after the 40-byte header
    // Written out as given, so rows must already carry their padding to four bytes.
    std::vector<std::uint8_t> pixels;

    // Puts together the 14-byte file header, the 40-byte information header, the table and the
    // pixels. Nothing is checked for consistency, which lets a test declare a huge picture and
    // supply three bytes.
    std::vector<std::uint8_t> Bytes() const
    {
        std::vector<std::uint8_t> out;
        // BMP numbers are little-endian: 0x1234 is written as 34 12. The casts drop the higher
        // bits.
        auto put16 = [&](std::uint32_t v) {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        auto put32 = [&](std::uint32_t v) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        };
        // 54 is the two headers, 14 + 40. A full 256-entry palette of 1024 bytes moves the pixels
        // to 1078.
        const std::uint32_t offBits = static_cast<std::uint32_t>(54 + table.size());
        out.push_back('B');
        out.push_back('M');
        put32(offBits + static_cast<std::uint32_t>(pixels.size()));
        put32(0);
        put32(offBits);
        put32(40);
        put32(static_cast<std::uint32_t>(width));
        // The conversion keeps the bit pattern, so -1000 is stored as 0xFFFFFC18 and reads back as
        // negative.
        put32(static_cast<std::uint32_t>(height));
        put16(1);
        put16(bitCount);
        put32(compression);
        // A colour count of 0 means the full palette for the depth, which is why tests with 8 bits
        // per pixel supply 256 * 4 = 1024 bytes.
        for (int i = 0; i < 5; ++i) {
            put32(0); // size, densities, colours used and important
        }
        out.insert(out.end(), table.begin(), table.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// Turns whole 32-bit values into file bytes, for masks and for pixels alike: 0x1F becomes 1F 00 00
// 00.
std::vector<std::uint8_t> Le32(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
    return out;
}

struct FieldCase {
    std::uint16_t bitCount;
    std::uint32_t red, green, blue; // masks
    // Only the low half counts at 16 bits per pixel.
    std::uint32_t pixel;
    // 0xRRGGBB after each channel is widened or cut to eight bits. A 10-bit channel loses its
    // lowest two bits: 0x200 gives 0x80 and 0x1FF gives 0x7F. A one-bit channel is either 0 or
    // 255. Bits outside the masks, such as 0x8000 in the 5-5-5 case, change nothing.
    std::uint32_t expected;
};

// Values where rounding parts from bit replication and from truncation: 5-bit 3 is 24.7, so
// 25; 6-bit 11 is 44.5, so 45.
const FieldCase FieldCases[] = {
    {16, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0xFFFFFF},
    {16, 0xF800, 0x07E0, 0x001F, 3 << 11 | 11 << 5 | 16, 0x192D84},
    {16, 0xF800, 0x07E0, 0x001F, 1 << 11 | 1 << 5 | 15, 0x08047B},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000 | 3 << 10, 0x190000},
    {16, 0x0001, 0x0002, 0x0004, 0x0005, 0xFF00FF},
    {32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0x200u << 20 | 0x1FFu << 10 | 0x3FF, 0x807FFF},
    {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0x00332211, 0x112233},
};

TEST(ReadBmp, SpreadsBitfieldChannelsOverTheirFullRange)
{
    for (const FieldCase& c : FieldCases) {
        BmpFile bmp;
        bmp.bitCount = c.bitCount;
        // Bitfields: the three masks follow the 40-byte header as 32-bit words, in the order red,
        // green, blue.
        bmp.compression = 3;
        bmp.table = Le32({c.red, c.green, c.blue});
        // Four bytes make one complete row at either depth: a whole 32-bit pixel, or a 16-bit
        // pixel and two bytes of padding.
        bmp.pixels = Le32({c.pixel});
        const std::optional<Picture> picture = ReadBmp(bmp.Bytes()).picture;
        ASSERT_TRUE(picture) << std::hex << c.pixel;
        EXPECT_EQ(At(*picture, 0, 0), c.expected)
            << std::hex << "pixel 0x" << c.pixel << ", red mask 0x" << c.red;
    }
}

TEST(ReadBmp, TakesThePixelsRightAfterThePaletteWhenTheOffsetIsZero)
{
    // Two pixels using entries 1 and 2, then two bytes of padding. The palette is black apart from
    // the bytes set below.
    BmpFile bmp{2, 1, 8, 0, std::vector<std::uint8_t>(1024), {1, 2, 0, 0}};
    bmp.table[4] = 0x33; // entry 1, stored blue first
    bmp.table[5] = 0x22;
    bmp.table[6] = 0x11;
    // Entry 2 occupies bytes 8 to 11, so byte 10 is its red.
    bmp.table[10] = 0x44; // entry 2
    std::vector<std::uint8_t> bytes = bmp.Bytes();
    // The field follows the signature, the file size and the reserved words: 2 + 4 + 4 = 10. It is
    // cleared afterwards because Bytes() writes the true offset.
    std::fill(bytes.begin() + 10, bytes.begin() + 14, 0); // bfOffBits
    const std::optional<Picture> picture = ReadBmp(bytes).picture;
    ASSERT_TRUE(picture);
    EXPECT_EQ(At(*picture, 0, 0), 0x112233u);
    EXPECT_EQ(At(*picture, 1, 0), 0x440000u);
}

TEST(ReadBmp, RejectsATinyFileDeclaringAHugePictureBeforeAllocatingIt)
{
    struct HugeCase {
        const char* what;
        BmpFile bmp;
    };
    // An RLE end-of-bitmap record, so that picture carries no pixel data at all.
    const std::vector<std::uint8_t> endOfBitmap = {0, 1};
    // Each claims far more than it holds. 8193 x 8192 is 67,117,056 pixels, 8192 more than 8192 x
    // 8192. The 24-bit picture would need 201,326,592 bytes and has 3.
    const HugeCase cases[] = {
        {"RLE8 one row beyond the pixel limit",
         {8193, 8192, 8, 1, std::vector<std::uint8_t>(1024), endOfBitmap}},
        {"24 bpp 8192x8192 with 3 bytes of pixels", {8192, 8192, 24, 0, {}, {1, 2, 3}}},
        {"32 bpp 65535x65535", {65535, 65535, 32, 0, {}, {1, 2, 3, 4}}},
        {"8 bpp 65535x1000 top-down", {65535, -1000, 8, 0, std::vector<std::uint8_t>(1024), {0}}},
    };
    for (const HugeCase& c : cases) {
        // Built before the mark is reset, so only the reader's own requests are measured.
        const std::vector<std::uint8_t> bytes = c.bmp.Bytes();
        LargestAllocation = 0;
        EXPECT_FALSE(ReadBmp(bytes).picture) << c.what;
        EXPECT_LE(LargestAllocation, SmallBudget) << c.what;
    }
}

// The counterpart of the test above: 4096 x 4096 is 16,777,216 pixels, and a small file alone must
// not be a reason to refuse it.
TEST(ReadBmp, TakesABigPictureFromATinyFileWithinThePixelLimit)
{
    // 16 megapixels from a 1080-byte RLE file that is only an end-of-bitmap: the limit is on
    // pixels, not on the file's size.
    const BmpFile bmp{4096, 4096, 8, 1, std::vector<std::uint8_t>(1024), {0, 1}};
    const std::optional<Picture> picture = ReadBmp(bmp.Bytes()).picture;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 4096);
    EXPECT_EQ(picture->height, 4096);
    // The end-of-bitmap record comes first, so every pixel is skipped and must be black.
    EXPECT_TRUE(
        std::all_of(picture->pixels.begin(), picture->pixels.end(), [](std::uint32_t p) { return p == 0; }));
}

TEST(ReadBmp, NeverMakesAnotherPictureOfATruncatedFile)
{
    // Cut anywhere, a good file gives no picture, or the whole one when only bytes that carry
    // no pixels are gone (the last row's padding, what follows a finished RLE picture). Each
    // cut is copied to a block of its own length, so a read past it is caught under ASan.
    for (const char* folder : {"bmpsuite/g", "bmp-edge/g"}) {
        for (const std::string& name : FilesIn(folder)) {
            const std::vector<std::uint8_t> file = FileBytes(name);
            // Each file is decoded once per cut, so a large one would cost a great deal: the
            // 800x600 picture has 480,000 bytes of pixels and would be read thousands of times.
            if (file.size() > 64 * 1024) {
                continue;
            }
            // The uncut file is the reference, and it must decode for the comparison to mean
            // anything.
            const std::optional<Picture> whole = ReadBmp(file).picture;
            ASSERT_TRUE(whole) << name;
            // Single steps up to 1200 try each cut through the headers and a 256-entry palette,
            // which end at 54 + 1024 = 1078 behind a 40-byte header. The length starts at 0 and
            // stays below the file's size, so the empty file is tried and the complete one is not.
            for (std::size_t length = 0; length < file.size();
                 length += (length < 1200 || length + 16 > file.size()) ? 1 : 61) {
                const std::vector<std::uint8_t> cut(file.begin(),
                                                    file.begin() + static_cast<std::ptrdiff_t>(length));
                const std::optional<Picture> picture = ReadBmp(cut).picture;
                // A rejection is accepted at any length, whatever its reason. What fails is a
                // picture that differs from the whole one, for example with missing rows filled in
                // black.
                if (picture) {
                    ASSERT_TRUE(SamePicture(*whole, *picture)) << name << " cut to " << length << " bytes";
                }
            }
        }
    }
}

} // namespace
