// Every blend path against the per-channel formula and against BlendPixel. Each path the
// processor offers runs every test; the others are skipped and say why.
#include "render/blend/blend.h"
#include "render/blend/blend_paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

// Names the path in test output; found beside BlendPath, where GoogleTest looks.
void PrintTo(const BlendPath& path, std::ostream* out)
{
    *out << path.Name;
}

namespace {

// One colour channel of a 16-bit pixel: its lowest bit and its width.
struct Field {
    int shift;
    int bits;
};

// A pixel format as the tests need it: the mask handed to the blend, and the fields from which the
// expected values are worked out independently of that mask.
struct Layout {
    const char* name;
    // The low half selects the two outer fields in place and the high half the middle one, moved
    // up by 16. Every field then has at least five clear bits above it, enough for a sum of
    // products whose weights add up to 32: 63 * 32 = 2016 fits in 6 + 5 bits.
    std::uint32_t mask;
    Field fields[3];
    std::uint16_t spare; // bits that carry no colour: ignored on input, 0 on output
};

// The spare bits are what the fields leave over: 5 + 6 + 5 fills all 16 bits, while 5 + 5 + 5
// leaves the top one.
const Layout Layouts[] = {
    {"5-6-5", 0x07E0F81F, {{0, 5}, {5, 6}, {11, 5}}, 0x0000},
    {"5-5-5", 0x03E07C1F, {{0, 5}, {5, 5}, {10, 5}}, 0x8000},
};

// Fills the bytes a blend must leave alone, so that a changed one shows.
constexpr std::uint8_t Sentinel = 0xA5;

// The offset counts bytes, not pixels, and may be odd. Copying with memcpy avoids a misaligned
// 16-bit access; the caller keeps both bytes inside the vector.
std::uint16_t ReadPixel(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint16_t pixel;
    std::memcpy(&pixel, bytes.data() + at, 2);
    return pixel;
}

// The counterpart of ReadPixel, with the same byte offsets and the same rule for the caller.
void WritePixel(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t pixel)
{
    std::memcpy(bytes.data() + at, &pixel, 2);
}

// A page of pixels between two pages that fault on any access, so that a row placed against
// either edge proves the blend reads and writes nothing outside it.
class GuardedPage {
public:
    // Reserves three pages without any access and then opens the middle one, which leaves the
    // outer two as guards.
    GuardedPage()
        : pageBytes_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          mapping_(mmap(nullptr, 3 * pageBytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
        // The map is checked first because Page() computes from mapping_, which means nothing
        // after a failed map.
        if (mapping_ == MAP_FAILED || mprotect(Page(), pageBytes_, PROT_READ | PROT_WRITE) != 0)
            mapping_ = nullptr;
    }
    ~GuardedPage()
    {
        if (mapping_)
            munmap(mapping_, 3 * pageBytes_);
    }
    // A copy would unmap the same pages a second time.
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool Usable() const { return mapping_ != nullptr; }
    // The byte just before this address lies in the lower guard page.
    unsigned char* Start() const { return Page(); }
    // The given number of bytes ends exactly at the upper guard page and must not exceed a page.
    // With pages of 4096 bytes, 262 bytes start at offset 3834.
    unsigned char* EndingBefore(std::size_t bytes) const { return Page() + pageBytes_ - bytes; }

private:
    // Meaningful only while Usable() is true, as it does not check for null.
    unsigned char* Page() const { return static_cast<unsigned char*>(mapping_) + pageBytes_; }

    // Must stay declared before mapping_, whose initialiser uses it.
    std::size_t pageBytes_;
    void* mapping_;
};

// Runs each test once per entry of BlendPaths(). SetUp skips the entries that cannot run here, so
// the test bodies may call Row without checking it.
class BlendPathTest : public testing::TestWithParam<BlendPath> {
protected:
    void SetUp() override
    {
        const BlendPath& path = GetParam();
        if (!path.Runnable) {
            // Skipping in SetUp keeps the test body from running. A null Row tells a path that was
            // not built from one whose instructions are lacking.
            GTEST_SKIP() << "the " << path.Name << " path "
                         << (path.Row ? "needs an instruction set this processor does not offer"
                                      : "is not built for this processor family");
        }
    }

    // The destination is the first picture on entry and the result on return. It also sets the
    // pixel count, so the source must be at least as long.
    void BlendRow(std::vector<std::uint16_t>& destination, const std::vector<std::uint16_t>& source,
                  int weight, std::uint32_t mask)
    {
        GetParam().Row(destination.data(), source.data(), destination.size(), weight, mask);
    }
};

// 4096 pixel pairs hold every pair of values of a 6-bit field once and of a 5-bit field four
// times. Each field walks the pairs from its own starting point, so the three fields of a pixel
// differ, and the spare bit is set on some inputs of each side.
TEST_P(BlendPathTest, GivesThePerChannelFormulaForEveryPairOfValuesAtEveryWeight)
{
    // 64 * 64, the number of pairs of 6-bit values.
    constexpr int Pairs = 4096;
    for (const Layout& layout : Layouts) {
        std::vector<std::uint16_t> picture1(Pairs);
        std::vector<std::uint16_t> picture2(Pairs);
        for (int i = 0; i < Pairs; ++i) {
            // Bits 0 and 1 of i decide the spare bit of each side, so it occurs on neither, on
            // one, on the other and on both.
            int p1 = (i & 1) ? layout.spare : 0;
            int p2 = (i & 2) ? layout.spare : 0;
            for (int f = 0; f < 3; ++f) {
                const Field field = layout.fields[f];
                // 1365 is a third of 4096 rounded down, so the fields start at pairs 0, 1365 and
                // 2730.
                const int pair = (i + 1365 * f) % Pairs;
                const int limit = (1 << field.bits) - 1;
                // The upper part of the pair goes to the first picture and the lower part to the
                // second. For i = 0 the third field has pair 2730: 2730 >> 5 is 85, which masked
                // by 31 gives 21, and 2730 & 31 gives 10.
                p1 |= ((pair >> field.bits) & limit) << field.shift;
                p2 |= (pair & limit) << field.shift;
            }
            picture1[i] = static_cast<std::uint16_t>(p1);
            picture2[i] = static_cast<std::uint16_t>(p2);
        }
        // Weight 0 yields the second picture alone. Weight 31 still mixes in one part of 32 of it.
        for (int w = 0; w < 32; ++w) {
            // The blend overwrites its destination, so it works on a copy and picture1 stays at
            // hand for the check.
            std::vector<std::uint16_t> blended = picture1;
            BlendRow(blended, picture2, w, layout.mask);
            for (int i = 0; i < Pairs; ++i) {
                for (const Field& field : layout.fields) {
                    const int limit = (1 << field.bits) - 1;
                    const int c1 = (picture1[i] >> field.shift) & limit;
                    const int c2 = (picture2[i] >> field.shift) & limit;
                    const int c = (blended[i] >> field.shift) & limit;
                    // The sum is divided once and rounded down. For c1 21, c2 10 and weight 13 it
                    // is (273 + 190) / 32 = 14, whereas dividing each product by itself would give
                    // 8 + 5 = 13.
                    ASSERT_EQ(c, (w * c1 + (32 - w) * c2) / 32)
                        << layout.name << " field at bit " << field.shift << ", c1 " << c1 << ", c2 " << c2
                        << ", weight " << w;
                }
                // Must be clear even where both inputs had it set. For 5-6-5 the spare is 0 and
                // this holds trivially.
                ASSERT_EQ(blended[i] & layout.spare, 0)
                    << layout.name << ": spare bit set in " << std::hex << blended[i];
            }
        }
    }
}

// Complements the walk over field values with whole pixels: full, empty and single-bit fields side
// by side, where a carry from one field into the next would show.
TEST_P(BlendPathTest, AgreesWithBlendPixelOnEdgeAndRandomPixels)
{
    // Among them are each layout's full fields, such as 0x07E0 and 0x03E0 for the middle one, and
    // the spare bit alone, 0x8000. Every value meets every other and itself, 400 pairs in all.
    const std::uint16_t edges[] = {0x0000, 0xFFFF, 0x8000, 0x7FFF, 0x0001, 0x001F, 0x0020,
                                   0x03E0, 0x07E0, 0x0400, 0x0800, 0x7C00, 0xF800, 0x7C1F,
                                   0xF81F, 0x8421, 0x7BEF, 0xFFFE, 0x83E0, 0x07FF};
    std::vector<std::uint16_t> picture1;
    std::vector<std::uint16_t> picture2;
    for (const std::uint16_t p1 : edges) {
        for (const std::uint16_t p2 : edges) {
            picture1.push_back(p1);
            picture2.push_back(p2);
        }
    }
    // The standard fixes this generator's sequence for a given seed, so a failure comes back on
    // the next run.
    std::mt19937 random(5);
    for (int n = 0; n < 65536; ++n) {
        picture1.push_back(static_cast<std::uint16_t>(random()));
        picture2.push_back(static_cast<std::uint16_t>(random()));
    }
    for (const Layout& layout : Layouts) {
        for (int w = 0; w < 32; ++w) {
            std::vector<std::uint16_t> blended = picture1;
            BlendRow(blended, picture2, w, layout.mask);
            for (std::size_t i = 0; i < blended.size(); ++i) {
                ASSERT_EQ(blended[i], BlendPixel(picture1[i], picture2[i], w, layout.mask))
                    << layout.name << std::hex << ": " << picture1[i] << " over " << picture2[i] << std::dec
                    << " at weight " << w;
            }
        }
    }
}

// The vector code is written for the two layouts' masks; any other mask still gets exactly
// BlendPixel's result.
TEST_P(BlendPathTest, GivesBlendPixelsResultForAMaskOfNoLayout)
{
    // Selects bits 5 to 9 from the low half and bits 0 to 4 from the high half, which fits neither
    // entry of Layouts.
    constexpr std::uint32_t OtherMask = 0x001F03E0;
    std::mt19937 random(23);
    // 131 pixels: four vectors of 32 pixels and three left over, so the whole vectors and the
    // remainder both meet this mask.
    std::vector<std::uint16_t> picture1(4 * 32 + 3);
    std::vector<std::uint16_t> picture2(picture1.size());
    for (std::size_t i = 0; i < picture1.size(); ++i) {
        picture1[i] = static_cast<std::uint16_t>(random());
        picture2[i] = static_cast<std::uint16_t>(random());
    }
    for (const int w : {0, 1, 16, 31}) {
        std::vector<std::uint16_t> blended = picture1;
        BlendRow(blended, picture2, w, OtherMask);
        for (std::size_t i = 0; i < blended.size(); ++i) {
            ASSERT_EQ(blended[i], BlendPixel(picture1[i], picture2[i], w, OtherMask))
                << "pixel " << i << " at weight " << w;
        }
    }
}

// Every count up to four of the widest vector and past it, so each path meets rows that end
// on, just before and just after a whole vector, with either side starting at an odd address.
TEST_P(BlendPathTest, BlendsRowsOfAnyLengthAtAnyStartAndTouchesNothingAround)
{
    constexpr std::size_t MaxCount = 4 * 32 + 3;
    // As wide as a vector of 32 pixels, so a blend that runs on by most of a vector still lands
    // inside the buffer and is caught by the Sentinel check.
    constexpr std::size_t Margin = 64;
    std::mt19937 random(9);
    std::vector<std::uint8_t> picture1(2 * MaxCount + 2 * Margin);
    std::vector<std::uint8_t> picture2(picture1.size());
    for (auto& byte : picture1)
        byte = static_cast<std::uint8_t>(random());
    for (auto& byte : picture2)
        byte = static_cast<std::uint8_t>(random());

    for (const Layout& layout : Layouts) {
        // Offsets 64 to 67 on either side give 16 combinations of even and odd starts.
        for (std::size_t destinationStart = Margin; destinationStart < Margin + 4; ++destinationStart) {
            for (std::size_t sourceStart = Margin; sourceStart < Margin + 4; ++sourceStart) {
                for (std::size_t count = 0; count <= MaxCount; ++count) {
                    // Varies the weight along with the count rather than trying each weight for
                    // each count: 45 pixels are blended at weight 13.
                    const int w = static_cast<int>(count % 32);
                    // Only the row itself gets picture data; everything around it keeps the
                    // Sentinel.
                    std::vector<std::uint8_t> destination(picture1.size(), Sentinel);
                    std::memcpy(destination.data() + destinationStart, picture1.data() + destinationStart,
                                2 * count);
                    std::vector<std::uint8_t> source(picture2.size(), Sentinel);
                    std::memcpy(source.data() + sourceStart, picture2.data() + sourceStart, 2 * count);
                    // Kept to show that the blend leaves its source unchanged, inside the row and
                    // around it.
                    const std::vector<std::uint8_t> sourceBefore = source;

                    // A count of 0 is a valid call and must write nothing.
                    GetParam().Row(destination.data() + destinationStart, source.data() + sourceStart, count,
                                   w, layout.mask);

                    ASSERT_EQ(source, sourceBefore);
                    for (std::size_t i = 0; i < count; ++i) {
                        // Taken from picture1 because the destination has been overwritten by now.
                        // The source was just shown to be unchanged.
                        const std::uint16_t p1 = ReadPixel(picture1, destinationStart + 2 * i);
                        const std::uint16_t p2 = ReadPixel(source, sourceStart + 2 * i);
                        ASSERT_EQ(ReadPixel(destination, destinationStart + 2 * i),
                                  BlendPixel(p1, p2, w, layout.mask))
                            << layout.name << ", pixel " << i << " of " << count << ", destination at "
                            << destinationStart << ", source at " << sourceStart;
                    }
                    // Checks every byte outside the row. With a count of 0 that is the whole
                    // buffer.
                    for (std::size_t at = 0; at < destination.size(); ++at) {
                        if (at < destinationStart || at >= destinationStart + 2 * count) {
                            ASSERT_EQ(destination[at], Sentinel)
                                << layout.name << ": byte " << at << " written, " << count << " pixels from "
                                << destinationStart;
                        }
                    }
                }
            }
        }
    }
}

// Rows start wherever a surface's memory and pitch put them: on a 64-byte cache line, 16
// bytes past one as a 16-byte-aligned allocation leaves them, or at any pixel of it. Every
// place gives the same pixels, each side's place chosen apart from the other's.
TEST_P(BlendPathTest, BlendsRowsAtEveryPlaceInACacheLine)
{
    constexpr std::size_t Line = 64;
    constexpr std::size_t RowBytes = 2 * BlendWidth;
    // Byte offsets from the start of a line: 2 is one pixel past it and 62 is its last pixel, so
    // that row crosses into the next line at once.
    const std::size_t places[] = {0, 2, 16, 32, 48, 62};
    std::mt19937 random(29);
    std::vector<std::uint16_t> picture1(BlendWidth);
    std::vector<std::uint16_t> picture2(BlendWidth);
    for (std::size_t i = 0; i < picture1.size(); ++i) {
        picture1[i] = static_cast<std::uint16_t>(random());
        picture2[i] = static_cast<std::uint16_t>(random());
    }
    // Reaching a line takes up to 63 bytes and the place up to 62 more, 125 together, which two
    // extra lines cover.
    std::vector<std::uint8_t> destinationBytes(RowBytes + 2 * Line);
    std::vector<std::uint8_t> sourceBytes(RowBytes + 2 * Line);
    auto onLine = [](std::vector<std::uint8_t>& bytes) {
        const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
        // An address 16 past a line moves on by 48. The outer remainder turns the 64 of an address
        // already on a line into 0.
        return bytes.data() + (Line - address % Line) % Line;
    };
    std::uint8_t* destinationLine = onLine(destinationBytes);
    std::uint8_t* sourceLine = onLine(sourceBytes);
    for (const Layout& layout : Layouts) {
        for (const std::size_t destinationPlace : places) {
            for (const std::size_t sourcePlace : places) {
                std::uint8_t* destination = destinationLine + destinationPlace;
                std::uint8_t* source = sourceLine + sourcePlace;
                // Both rows are laid down afresh for each pair of places, since the places overlap
                // and the last blend overwrote the destination.
                std::memcpy(destination, picture1.data(), RowBytes);
                std::memcpy(source, picture2.data(), RowBytes);

                GetParam().Row(destination, source, BlendWidth, 11, layout.mask);

                for (std::size_t i = 0; i < BlendWidth; ++i) {
                    std::uint16_t out;
                    std::memcpy(&out, destination + 2 * i, 2);
                    ASSERT_EQ(out, BlendPixel(picture1[i], picture2[i], 11, layout.mask))
                        << layout.name << ", pixel " << i << ", destination " << destinationPlace
                        << " and source " << sourcePlace << " bytes past a line";
                }
            }
        }
    }
}

// The last pixels of a row are read and written without touching the next byte, which may
// be the end of the surface's memory; nor is anything before the first pixel touched.
TEST_P(BlendPathTest, BlendsRowsThatEndAtTheEdgeOfMappedMemory)
{
    GuardedPage destinationPage;
    GuardedPage sourcePage;
    // Has to come before any use of the pages, whose addresses mean nothing without a mapping.
    ASSERT_TRUE(destinationPage.Usable() && sourcePage.Usable());
    std::mt19937 random(17);
    // The longest row is 131 pixels, 262 bytes, well within a page.
    for (std::size_t count = 1; count <= 4 * 32 + 3; ++count) {
        // At the end, an access past the row faults; at the start, one before it does.
        for (const bool atEnd : {true, false}) {
            unsigned char* destination =
                atEnd ? destinationPage.EndingBefore(2 * count) : destinationPage.Start();
            unsigned char* source = atEnd ? sourcePage.EndingBefore(2 * count) : sourcePage.Start();
            std::vector<std::uint16_t> picture1(count);
            std::vector<std::uint16_t> picture2(count);
            for (std::size_t i = 0; i < count; ++i) {
                picture1[i] = static_cast<std::uint16_t>(random());
                picture2[i] = static_cast<std::uint16_t>(random());
            }
            std::memcpy(destination, picture1.data(), 2 * count);
            std::memcpy(source, picture2.data(), 2 * count);

            // A stray access here ends the test program with a signal instead of a failed check.
            GetParam().Row(destination, source, count, 19, Layouts[0].mask);

            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t out;
                std::memcpy(&out, destination + 2 * i, 2);
                ASSERT_EQ(out, BlendPixel(picture1[i], picture2[i], 19, Layouts[0].mask))
                    << "pixel " << i << " of " << count
                    << (atEnd ? ", row at the end" : ", row at the start");
            }
        }
    }
}

// Odd pitches on both sides put every other row at an odd address; the padding after each
// row must come through untouched.
TEST_P(BlendPathTest, BlendsAWholePictureAtOddPitchesAndLeavesThePaddingAlone)
{
    // Pitches count bytes. Each destination row is followed by three bytes of padding and each
    // source row by one.
    constexpr std::ptrdiff_t DestinationPitch = 2 * BlendWidth + 3;
    constexpr std::ptrdiff_t SourcePitch = 2 * BlendWidth + 1;
    // Both starts are odd, so with odd pitches rows 0, 2, 4 and so on lie at odd offsets on both
    // sides.
    constexpr std::size_t DestinationStart = 1;
    constexpr std::size_t SourceStart = 3;
    const std::size_t rowBytes = 2 * BlendWidth;
    // The last row has its padding too, so writes past the picture's end are checked as well.
    std::vector<std::uint8_t> original(DestinationStart + DestinationPitch * BlendHeight, Sentinel);
    std::vector<std::uint8_t> source(SourceStart + SourcePitch * BlendHeight, Sentinel);
    std::mt19937 random(13);
    // Byte offset of a pixel: the start, whole pitches for the rows above it and two bytes for
    // each column before it.
    auto at = [](std::size_t start, std::ptrdiff_t pitch, int row, int column) {
        return start + static_cast<std::size_t>(pitch * row + 2 * column);
    };
    for (int row = 0; row < BlendHeight; ++row) {
        for (int column = 0; column < BlendWidth; ++column) {
            WritePixel(original, at(DestinationStart, DestinationPitch, row, column),
                       static_cast<std::uint16_t>(random()));
            WritePixel(source, at(SourceStart, SourcePitch, row, column),
                       static_cast<std::uint16_t>(random()));
        }
    }
    const std::vector<std::uint8_t> sourceBefore = source;

    for (const Layout& layout : Layouts) {
        // Each layout begins with the untouched picture, not with the previous layout's result.
        std::vector<std::uint8_t> destination = original;
        // The path is passed in, so the test does not depend on which path is currently active.
        BlendImagesWith(GetParam(), destination.data() + DestinationStart, DestinationPitch,
                        source.data() + SourceStart, SourcePitch, 21, layout.mask);
        ASSERT_EQ(source, sourceBefore);
        // The one byte in front of the first row.
        ASSERT_EQ(destination[0], Sentinel);
        for (int row = 0; row < BlendHeight; ++row) {
            for (int column = 0; column < BlendWidth; ++column) {
                // The same offset serves original and destination, which share one arrangement.
                const std::size_t out = at(DestinationStart, DestinationPitch, row, column);
                const std::uint16_t p1 = ReadPixel(original, out);
                const std::uint16_t p2 = ReadPixel(source, at(SourceStart, SourcePitch, row, column));
                ASSERT_EQ(ReadPixel(destination, out), BlendPixel(p1, p2, 21, layout.mask))
                    << layout.name << ", row " << row << ", column " << column;
            }
            // Starts right after the row's last pixel and runs for pitch minus row bytes, which is
            // three.
            const std::size_t padding = at(DestinationStart, DestinationPitch, row, 0) + rowBytes;
            for (std::size_t pad = padding; pad < padding + DestinationPitch - rowBytes; ++pad)
                ASSERT_EQ(destination[pad], Sentinel) << layout.name << ", row " << row;
        }
    }
}

// GoogleTest does not accept spaces or hyphens in test names, so just letters and digits are kept.
// The names must still differ afterwards, as duplicates are refused.
std::string PathTestName(const testing::TestParamInfo<BlendPath>& info)
{
    std::string name;
    for (const char* c = info.param.Name; *c; ++c) {
        // The cast matters because isalnum is undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    }
    return name;
}

// Takes the paths that cannot run here as well, so that they show up in the results as skipped.
INSTANTIATE_TEST_SUITE_P(EveryPath, BlendPathTest, testing::ValuesIn(BlendPaths()), PathTestName);

} // namespace
