// Windows BMP files into 32-bit pictures.
//
// Takes what the platform's own loader takes: the OS/2 1.x core header (12 bytes) and the info
// header with its later versions (40, 52, 56, 108, 124 bytes); 1, 4, 8, 16, 24 and 32 bits per
// pixel; BI_RGB, BI_RLE8, BI_RLE4 and BI_BITFIELDS; rows bottom-up, or top-down when
// uncompressed. Not taken: OS/2 2.x headers, 2 and 64 bits per pixel, embedded JPEG or PNG,
// alpha bitfields. Alpha, colour spaces, profiles, densities, bfSize and biSizeImage are ignored.
//
// Nothing in the file is trusted. Every field is checked against the bytes actually there
// before it places or sizes anything; an uncompressed picture is allocated only once the file
// is known to hold all of its pixels, and an RLE picture, whose size the input cannot bound,
// only when it is within MaxPicturePixels. A file that lies about itself anywhere (a palette
// index with no colour, a run off the row, missing pixels) gives no picture rather than a
// partly invented one. A rejection says which of four kinds it is (not a BMP, a kind not
// taken, too large, truncated or corrupt) and what exactly, so a person can act on it.
// Depends only on the standard library.

#include "platform/bmp/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_JPEG = 4;
constexpr std::uint32_t BI_PNG = 5;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;

constexpr std::uint64_t FileHeaderSize = 14;
constexpr std::uint64_t CoreHeaderSize = 12;
constexpr std::uint64_t InfoHeaderSize = 40;
// OS/2 2.x headers are 16 to 64 bytes long; 40 of them is also the info header's size.
constexpr std::uint64_t SmallestOs2Header = 16;
constexpr std::uint64_t LargestOs2Header = 64;

using Bytes = std::span<const std::uint8_t>;

// Offsets are worked out in 64 bits, so that no sum of a header's fields can wrap, and each is
// checked against the file's size before it is read: then it fits the index of any platform,
// 32-bit ones too.
std::uint8_t ByteAt(Bytes file, std::uint64_t offset)
{
    return file[static_cast<std::size_t>(offset)];
}

std::uint16_t Read16(Bytes file, std::uint64_t offset)
{
    return static_cast<std::uint16_t>(ByteAt(file, offset) | ByteAt(file, offset + 1) << 8);
}

std::uint32_t Read32(Bytes file, std::uint64_t offset)
{
    return static_cast<std::uint32_t>(ByteAt(file, offset)) |
           static_cast<std::uint32_t>(ByteAt(file, offset + 1)) << 8 |
           static_cast<std::uint32_t>(ByteAt(file, offset + 2)) << 16 |
           static_cast<std::uint32_t>(ByteAt(file, offset + 3)) << 24;
}

// One colour channel of a bitfield pixel: where it sits, and its value at 8 bits for every value
// it can hold once cut to its top 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int drop = 0;
    std::array<std::uint8_t, 256> to8{};
};

// A mask must be one run of bits inside the pixel; the channel keeps at most its top 8 bits and
// spreads them over 0..255 with rounding, so 5-bit 31 is 255 and 5-bit 16 is 132.
bool MakeChannel(std::uint32_t mask, Channel& channel)
{
    if (mask == 0) {
        return false;
    }
    const int shift = std::countr_zero(mask);
    const std::uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0) {
        return false;
    }
    const int bits = std::popcount(run);
    channel.mask = mask;
    channel.shift = shift;
    channel.drop = std::max(bits - 8, 0);
    const std::uint32_t top = (1u << std::min(bits, 8)) - 1;
    for (std::uint32_t v = 0; v <= top; ++v) {
        channel.to8[v] = static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    }
    return true;
}

std::uint32_t Expand(const Channel& channel, std::uint32_t pixel)
{
    return channel.to8[((pixel & channel.mask) >> channel.shift) >> channel.drop];
}

std::string BitsPerPixel(int bitCount)
{
    return std::to_string(bitCount) + (bitCount == 1 ? " bit per pixel" : " bits per pixel");
}

// A pixel format named as a person who knows BMP would name it.
std::string FormatName(std::uint32_t compression, int bitCount)
{
    switch (compression) {
    case BI_RGB: return BitsPerPixel(bitCount);
    case BI_RLE8: return "RLE8-compressed at " + BitsPerPixel(bitCount);
    case BI_RLE4: return "RLE4-compressed at " + BitsPerPixel(bitCount);
    case BI_BITFIELDS: return "bitfields at " + BitsPerPixel(bitCount);
    case BI_JPEG: return "JPEG-compressed";
    case BI_PNG: return "PNG-compressed";
    case BI_ALPHABITFIELDS: return "alpha bitfields";
    default: return "compression " + std::to_string(compression);
    }
}

std::string PictureSize(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + "x" + std::to_string(height) + " pixels";
}

// What the headers say, checked.
struct Layout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint64_t pixelStart = 0;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
    std::array<std::uint32_t, 256> palette{};
    std::uint32_t paletteSize = 0; // entries that really have a colour
};

// What the headers say that only the reading of the headers needs.
struct HeaderFacts {
    std::uint64_t size = 0;    // the bytes of the header after the file header
    bool core = false;         // the 12-byte header of OS/2 1.x and Windows 2.x
    std::uint64_t offBits = 0; // where the file header says the pixels start; 0 if it does not
    std::uint32_t colorsUsed = 0;
};

class Reader {
public:
    explicit Reader(Bytes file) : file_(file) {}

    BmpReading Read()
    {
        Layout layout;
        std::optional<Picture> picture;
        if (ReadHeaders(layout)) {
            picture = layout.compression == BI_RLE8 || layout.compression == BI_RLE4 ? DecodeRle(layout)
                                                                                     : DecodeRows(layout);
        }
        return {std::move(picture), std::move(rejection_)};
    }

private:
    bool Fail(BmpFault fault, std::string detail)
    {
        rejection_ = {fault, std::move(detail)};
        return false;
    }

    bool Fail(std::string detail) { return Fail(BmpFault::Corrupt, std::move(detail)); }

    std::optional<Picture> Reject(std::string detail)
    {
        Fail(std::move(detail));
        return std::nullopt;
    }

    // The headers, read in the order their facts depend on each other: which header it is, the
    // picture's size and format, its colour masks, where its pixels start, its palette.
    bool ReadHeaders(Layout& layout)
    {
        HeaderFacts header;
        if (!ReadHeaderKind(header) || !ReadPictureFormat(header, layout) ||
            !CheckFormat(layout, header.core)) {
            return false;
        }
        if (layout.topDown && layout.compression != BI_RGB && layout.compression != BI_BITFIELDS) {
            return Fail("a compressed picture stored top-down");
        }
        std::uint64_t tableStart = 0;
        if (!ReadMasks(header, layout, tableStart)) {
            return false;
        }
        const std::uint64_t entrySize = header.core ? 3 : 4;
        const std::uint64_t fullTable = layout.bitCount <= 8 ? std::uint64_t{1} << layout.bitCount : 0;
        // The table as written: 2^bpp entries unless the header gives a count.
        const std::uint64_t written = header.colorsUsed != 0 ? header.colorsUsed : fullTable;
        if (!LocatePixels(header, tableStart + written * entrySize, tableStart, layout)) {
            return false;
        }
        if (layout.bitCount <= 8) {
            return ReadPalette(layout, tableStart, entrySize, std::min(written, fullTable),
                               header.colorsUsed != 0);
        }
        return true;
    }

    // Whether this is a BMP file at all, and which of the known headers it has, whole.
    bool ReadHeaderKind(HeaderFacts& header)
    {
        const std::uint64_t size = file_.size();
        if (size < 2 || ByteAt(file_, 0) != 'B' || ByteAt(file_, 1) != 'M') {
            return Fail(BmpFault::NotBmp, size == 0 ? "the file is empty" : "");
        }
        if (size < FileHeaderSize + 4) {
            return Fail("truncated file header");
        }
        header.offBits = Read32(file_, 10);
        header.size = Read32(file_, 14);
        if (header.size != CoreHeaderSize && header.size != InfoHeaderSize && header.size != 52 &&
            header.size != 56 && header.size != 108 && header.size != 124) {
            if (header.size >= SmallestOs2Header && header.size <= LargestOs2Header) {
                return Fail(BmpFault::Unsupported,
                            "a " + std::to_string(header.size) + "-byte OS/2 2.x header");
            }
            return Fail("a header of " + std::to_string(header.size) + " bytes, which no BMP has");
        }
        if (FileHeaderSize + header.size > size) {
            return Fail("truncated header");
        }
        header.core = header.size == CoreHeaderSize;
        return true;
    }

    // The picture's size, its depth and compression, and whether it is too large to load.
    bool ReadPictureFormat(HeaderFacts& header, Layout& layout)
    {
        std::int64_t width = 0;
        std::int64_t height = 0;
        if (header.core) {
            width = Read16(file_, 18);
            height = Read16(file_, 20);
            if (Read16(file_, 22) != 1) {
                return Fail(std::to_string(Read16(file_, 22)) + " planes, not 1");
            }
            layout.bitCount = Read16(file_, 24);
        } else {
            width = static_cast<std::int32_t>(Read32(file_, 18));
            height = static_cast<std::int32_t>(Read32(file_, 22));
            if (Read16(file_, 26) != 1) {
                return Fail(std::to_string(Read16(file_, 26)) + " planes, not 1");
            }
            layout.bitCount = Read16(file_, 28);
            layout.compression = Read32(file_, 30);
            header.colorsUsed = Read32(file_, 46);
        }

        // Heights are read 64 bits wide, so the most negative one negates safely.
        layout.topDown = height < 0;
        height = height < 0 ? -height : height;
        if (width <= 0 || height == 0) {
            return Fail("a picture of " + PictureSize(width, height));
        }
        if (std::optional<std::string> beyond = BeyondPixelLimit(width, height)) {
            return Fail(BmpFault::TooLarge, std::move(*beyond));
        }
        layout.width = static_cast<int>(width);
        layout.height = static_cast<int>(height);
        return true;
    }

    // The colour masks, and so where the colour table starts: masks follow a 40-byte header;
    // the later headers carry them inside.
    bool ReadMasks(const HeaderFacts& header, Layout& layout, std::uint64_t& tableStart)
    {
        tableStart = FileHeaderSize + header.size;
        if (layout.compression == BI_BITFIELDS) {
            const std::uint64_t maskAt = FileHeaderSize + InfoHeaderSize;
            if (header.size == InfoHeaderSize) {
                tableStart += 12;
                if (tableStart > file_.size()) {
                    return Fail("truncated colour masks");
                }
            }
            for (std::uint64_t i = 0; i < 3; ++i) {
                layout.masks[static_cast<std::size_t>(i)] = Read32(file_, maskAt + 4 * i);
            }
        } else if (layout.bitCount == 16) {
            layout.masks = {0x7C00, 0x03E0, 0x001F};
        } else if (layout.bitCount == 32) {
            layout.masks = {0xFF0000, 0x00FF00, 0x0000FF};
        }
        return true;
    }

    // Where the pixels start: at the offset the file header gives, after the headers and
    // inside the file.
    bool LocatePixels(const HeaderFacts& header, std::uint64_t afterTable, std::uint64_t tableStart,
                      Layout& layout)
    {
        if (header.offBits == 0) {
            // Some writers leave the offset out; the pixels then follow the table.
            layout.pixelStart = afterTable;
        } else {
            layout.pixelStart = header.offBits;
            if (header.offBits < tableStart) {
                return Fail("pixel data overlaps the headers");
            }
        }
        if (layout.pixelStart >= file_.size()) {
            return Fail("the pixel data would start beyond the end of the file");
        }
        return true;
    }

    bool CheckFormat(const Layout& layout, bool core)
    {
        const int bpp = layout.bitCount;
        bool valid = false;
        if (core) {
            valid = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24;
        } else if (layout.compression == BI_RGB) {
            valid = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
        } else if (layout.compression == BI_RLE8) {
            valid = bpp == 8;
        } else if (layout.compression == BI_RLE4) {
            valid = bpp == 4;
        } else if (layout.compression == BI_BITFIELDS) {
            valid = bpp == 16 || bpp == 32;
        }
        return valid || Fail(BmpFault::Unsupported, FormatName(layout.compression, bpp));
    }

    // A count the header states must fit before the pixels: a larger one is a lie about the
    // file. A count left implied (2^bpp) is taken as far as the table really goes.
    bool ReadPalette(Layout& layout, std::uint64_t tableStart, std::uint64_t entrySize, std::uint64_t entries,
                     bool stated)
    {
        const std::uint64_t room = (layout.pixelStart - tableStart) / entrySize;
        if (stated && entries > room) {
            return Fail("palette does not fit before the pixels");
        }
        entries = std::min(entries, room);
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t at = tableStart + i * entrySize;
            layout.palette[static_cast<std::size_t>(i)] =
                static_cast<std::uint32_t>(ByteAt(file_, at + 2)) << 16 |
                static_cast<std::uint32_t>(ByteAt(file_, at + 1)) << 8 | ByteAt(file_, at);
        }
        layout.paletteSize = static_cast<std::uint32_t>(entries);
        return true;
    }

    std::optional<Picture> DecodeRows(const Layout& layout)
    {
        const std::uint64_t width = static_cast<std::uint64_t>(layout.width);
        const std::uint64_t height = static_cast<std::uint64_t>(layout.height);
        const std::uint64_t bpp = static_cast<std::uint64_t>(layout.bitCount);
        const std::uint64_t stride = (width * bpp + 31) / 32 * 4;
        const std::uint64_t rowBytes = (width * bpp + 7) / 8;
        // The last row's padding carries no pixels, so a file that stops without it is whole.
        if (layout.pixelStart + stride * (height - 1) + rowBytes > file_.size()) {
            return Reject("truncated pixel data");
        }

        std::array<Channel, 3> channels;
        if (bpp == 16 || bpp == 32) {
            std::array<std::uint32_t, 3> masks = layout.masks;
            std::uint32_t seen = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                // Bits beyond the pixel do not exist, so a mask keeps only those within it.
                masks[i] &= bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
                if (!MakeChannel(masks[i], channels[i]) || (seen & masks[i]) != 0) {
                    return Reject("bad colour masks");
                }
                seen |= masks[i];
            }
        }

        Picture picture{layout.width, layout.height,
                        std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
        for (std::uint64_t row = 0; row < height; ++row) {
            const std::uint8_t* in = file_.data() + layout.pixelStart + row * stride;
            std::uint32_t* out = picture.pixels.data() + (layout.topDown ? row : height - 1 - row) * width;
            for (std::uint64_t x = 0; x < width; ++x) {
                std::uint32_t pixel = 0;
                switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const std::uint64_t bit = x * bpp;
                    const std::uint32_t index = (in[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                    if (index >= layout.paletteSize) {
                        return Reject("colour index beyond the palette");
                    }
                    pixel = layout.palette[index];
                    break;
                }
                case 16:
                case 32: {
                    const std::uint8_t* p = in + x * (bpp / 8);
                    const std::uint32_t value =
                        bpp == 16 ? static_cast<std::uint32_t>(p[0] | p[1] << 8) : Read32(Bytes(p, 4), 0);
                    pixel = Expand(channels[0], value) << 16 | Expand(channels[1], value) << 8 |
                            Expand(channels[2], value);
                    break;
                }
                default: { // 24
                    const std::uint8_t* p = in + x * 3;
                    pixel =
                        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
                    break;
                }
                }
                out[x] = pixel;
            }
        }
        return picture;
    }

    // Rows are written bottom-up from the start of the pixel data to the end of the file
    // (biSizeImage is often 0 or wrong). An encoded run is cut at the row's end, which writers
    // rely on; an absolute run or a delta that leaves the row, anything below the last row, or
    // data that stops inside a record or before the picture is complete gives no picture.
    // Pixels the data skips stay black. Every record takes at least two bytes, so the loop
    // ends within the file's length.
    std::optional<Picture> DecodeRle(const Layout& layout)
    {
        const int width = layout.width;
        const int height = layout.height;
        Picture picture{
            width, height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
        const bool rle4 = layout.compression == BI_RLE4;
        const std::uint64_t end = file_.size();
        std::uint64_t at = layout.pixelStart;
        int x = 0;
        int y = 0;
        auto put = [&](std::uint32_t index) {
            picture.pixels[static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x++)] = layout.palette[index];
        };

        while (end - at >= 2) {
            const int count = ByteAt(file_, at);
            const std::uint8_t value = ByteAt(file_, at + 1);
            at += 2;
            if (count > 0) {
                const std::uint32_t first = rle4 ? value >> 4 : value;
                const std::uint32_t second = rle4 ? value & 0x0Fu : value;
                if (first >= layout.paletteSize || (count > 1 && second >= layout.paletteSize)) {
                    return Reject("colour index beyond the palette");
                }
                if (y >= height) {
                    return Reject("RLE data below the last row");
                }
                const int visible = std::min(count, width - x);
                for (int i = 0; i < visible; ++i) {
                    put(i % 2 == 0 ? first : second);
                }
            } else if (value == 0) { // end of line
                if (y >= height) {
                    return Reject("RLE data below the last row");
                }
                x = 0;
                ++y;
            } else if (value == 1) { // end of bitmap
                return picture;
            } else if (value == 2) { // delta
                if (end - at < 2) {
                    return Reject("truncated RLE data");
                }
                const int dx = ByteAt(file_, at);
                const int dy = ByteAt(file_, at + 1);
                at += 2;
                if (x + dx > width || y + dy > height) {
                    return Reject("RLE delta leaves the picture");
                }
                x += dx;
                y += dy;
            } else { // absolute run of `value` pixels, padded to 16 bits
                const std::uint64_t bytes = rle4 ? (value + 1u) / 2 : value;
                if (end - at < bytes) {
                    return Reject("truncated RLE data");
                }
                if (y >= height || x + value > width) {
                    return Reject("RLE run leaves the picture");
                }
                for (int i = 0; i < value; ++i) {
                    const std::uint8_t byte =
                        ByteAt(file_, at + static_cast<std::uint64_t>(rle4 ? i / 2 : i));
                    const std::uint32_t index = rle4 ? (i % 2 == 0 ? byte >> 4 : byte & 0x0Fu) : byte;
                    if (index >= layout.paletteSize) {
                        return Reject("colour index beyond the palette");
                    }
                    put(index);
                }
                at = std::min(at + bytes + bytes % 2, end);
            }
        }
        // Without an end-of-bitmap record the data must still have covered the whole picture.
        if (y == height || (y == height - 1 && x == width)) {
            return picture;
        }
        return Reject("truncated RLE data");
    }

    Bytes file_;
    BmpRejection rejection_;
};

} // namespace

std::optional<std::string> BeyondPixelLimit(std::int64_t width, std::int64_t height)
{
    if (width > MaxPictureAxis || height > MaxPictureAxis) {
        return PictureSize(width, height) + ", more than " + std::to_string(MaxPictureAxis) + " on a side";
    }
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxPicturePixels) {
        return PictureSize(width, height) + ", more than " + std::to_string(MaxPicturePixels >> 20) +
               " megapixels";
    }
    return std::nullopt;
}

std::string Describe(const BmpRejection& rejection)
{
    std::string text;
    switch (rejection.fault) {
    case BmpFault::NotBmp: text = "not a BMP file"; break;
    case BmpFault::Unsupported: text = "a BMP this reader does not take"; break;
    case BmpFault::TooLarge: text = "larger than the pixel limit"; break;
    case BmpFault::Corrupt: text = "truncated or corrupt"; break;
    }
    return rejection.detail.empty() ? text : text + ": " + rejection.detail;
}

BmpReading ReadBmp(std::span<const std::uint8_t> file)
{
    return Reader(file).Read();
}

} // namespace platform
