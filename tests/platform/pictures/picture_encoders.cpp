/*
 * Encodes pictures held as 0xAARRGGBB pixels into PNG, JPEG, WebP and GIF bytes through the usual
 * libraries, with options for the variants a decoder has to cope with. Each encoder splits pixels
 * into channels, arranges them as its library expects and returns the finished file in a vector.
 * The PNG and GIF libraries append to that vector through callbacks, while the JPEG and WebP ones
 * allocate a buffer that is copied and then released. A separate function computes how pixels look
 * over black, for comparison with decoded results. The pixel vector must hold width times height
 * entries, row by row from the top.
 */
#include "tests/platform/pictures/picture_encoders.h"

#include <cstddef>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace picture_test {
namespace {

// A shift of 24 gives alpha, 16 red, 8 green and 0 blue.
std::uint8_t Channel(std::uint32_t argb, int shift)
{
    return static_cast<std::uint8_t>(argb >> shift & 0xFF);
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The pointer is the output vector that EncodePng hands to png_set_write_fn. libpng delivers
    // the file in pieces, so each one is appended.
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Packs samples of `depth` bits into bytes, the first sample in the highest bits.
std::vector<std::uint8_t> Packed(const std::vector<unsigned>& samples, int depth)
{
    // The size rounds up to whole bytes: three 4-bit samples need 12 bits and so two bytes. Unused
    // bits stay zero.
    std::vector<std::uint8_t> row((samples.size() * static_cast<std::size_t>(depth) + 7) / 8);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t bit = i * static_cast<std::size_t>(depth);
        // With depth 2, sample 1 starts at bit 2 and is shifted left by 4, so a value of 3 becomes
        // 0x30. This works for depths 1, 2, 4 and 8, where no sample crosses a byte boundary, and
        // each sample must fit its depth.
        row[bit / 8] |= static_cast<std::uint8_t>(samples[i] << (8 - depth - bit % 8));
    }
    return row;
}

} // namespace

std::vector<std::uint32_t> OverBlack(const std::vector<std::uint32_t>& argb)
{
    std::vector<std::uint32_t> shown;
    for (const std::uint32_t p : argb) {
        const unsigned a = p >> 24;
        std::uint32_t rgb = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            // Over black, a channel is just scaled by alpha and rounded: 0x80FF0000 gives 255 *
            // 128 / 255 = 128, so the result is 0x800000. The top byte of the result stays zero.
            rgb |= static_cast<std::uint32_t>(std::lround(Channel(p, shift) * a / 255.0)) << shift;
        }
        shown.push_back(rgb);
    }
    return shown;
}

std::vector<std::uint8_t> EncodePng(const Pixels& pixels, PngOptions options)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports a failure by jumping back here. Aborting stops
    // the test program instead of returning a partial file.
    if (setjmp(png_jmpbuf(png))) {
        std::abort();
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    const int type = options.kind == PngKind::Rgb || options.kind == PngKind::ColourKey ? PNG_COLOR_TYPE_RGB
                     : options.kind == PngKind::Rgba                                    ? PNG_COLOR_TYPE_RGBA
                     : options.kind == PngKind::Grey                                    ? PNG_COLOR_TYPE_GRAY
                     : options.kind == PngKind::GreyAlpha ? PNG_COLOR_TYPE_GRAY_ALPHA
                                                          : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height),
                 options.depth, type, options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    std::map<std::uint32_t, unsigned> index;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (options.kind == PngKind::Palette) {
        for (const std::uint32_t p : pixels.argb) {
            // The map is keyed by the whole pixel, so one colour with two alphas takes two
            // entries. `emplace` succeeds only for a new pixel, whose index is the palette's size
            // before the push, which keeps index, palette and alphas in step. The entries must fit
            // the bit depth: 16 at depth 4, for example.
            if (index.emplace(p, static_cast<unsigned>(palette.size())).second) {
                palette.push_back({Channel(p, 16), Channel(p, 8), Channel(p, 0)});
                alphas.push_back(Channel(p, 24));
            }
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    // The key colour appears nowhere else in the test pictures.
    const png_color_16 key{0, 0x12, 0x34, 0x56, 0};
    if (options.kind == PngKind::ColourKey) {
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    if (options.depth == 16) {
        png_set_swap(png); // rows below are written in the machine's order
    }
    // This is 7 for an interlaced picture and 1 otherwise. libpng wants the full set of rows in
    // each pass and picks out the pixels itself, which is why the rows are built first and kept.
    const int passes = png_set_interlace_handling(png);

    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < pixels.height; ++y) {
        std::vector<unsigned> samples;
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t p = pixels.argb[static_cast<std::size_t>(y * pixels.width + x)];
            // Green stands in for grey, so the grey kinds represent a picture faithfully only
            // where its three channels are equal.
            const unsigned grey = Channel(p, 8);
            switch (options.kind) {
            case PngKind::Rgb:
                samples.insert(samples.end(), {Channel(p, 16), Channel(p, 8), Channel(p, 0)});
                break;
            case PngKind::ColourKey:
                // This kind has no alpha samples. A fully transparent pixel is replaced by the key
                // colour, and any other alpha is dropped.
                if (Channel(p, 24) == 0) {
                    samples.insert(samples.end(), {0x12, 0x34, 0x56});
                } else {
                    samples.insert(samples.end(), {Channel(p, 16), Channel(p, 8), Channel(p, 0)});
                }
                break;
            case PngKind::Rgba:
                samples.insert(samples.end(), {Channel(p, 16), Channel(p, 8), Channel(p, 0), Channel(p, 24)});
                break;
            case PngKind::Grey:
                // 16-bit samples are widened below, as every kind's are.
                samples.push_back(options.depth == 16 ? grey : grey * ((1u << options.depth) - 1) / 255);
                break;
            case PngKind::GreyAlpha: samples.insert(samples.end(), {grey, Channel(p, 24)}); break;
            case PngKind::Palette: samples.push_back(index[p]); break;
            }
        }
        std::vector<std::uint8_t> row;
        if (options.depth == 16) {
            for (const unsigned s : samples) {
                // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 255 becomes
                // 65535, the full 16-bit range.
                const std::uint16_t wide = static_cast<std::uint16_t>(s * 257);
                row.insert(row.end(), reinterpret_cast<const std::uint8_t*>(&wide),
                           reinterpret_cast<const std::uint8_t*>(&wide) + 2);
            }
        } else {
            row = Packed(samples, options.depth);
        }
        rows.push_back(std::move(row));
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (auto& row : rows) {
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> EncodeJpeg(const Pixels& pixels, JpegOptions options)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler exits the process on a fatal error, so the calls below need no checks
    // of their own.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes the library allocate one. The pointer and size are final
    // only after jpeg_finish_compress, and the buffer is then this function's to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(pixels.width);
    info.image_height = static_cast<JDIMENSION>(pixels.height);
    using Colour = JpegOptions::Colour;
    info.input_components = options.colour == Colour::Grey ? 1 : options.colour == Colour::Cmyk ? 4 : 3;
    info.in_color_space = options.colour == Colour::Grey   ? JCS_GRAYSCALE
                          : options.colour == Colour::Cmyk ? JCS_CMYK
                                                           : JCS_RGB;
    // The defaults depend on the input colour space, so that must be set first, and the quality
    // and scan choices must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive) {
        jpeg_simple_progression(&info);
    }
    std::vector<jpeg_scan_info> scans;
    // Builds a very long progressive script: one DC scan, then for each of the 63 AC coefficients
    // a first scan that leaves out 9 low bits and 9 scans that add them one by one. That makes 1 +
    // 63 * 10 = 631 scans. They name component 0 alone, so the script suits a greyscale picture.
    if (options.everyScan) {
        scans.push_back({1, {0}, 0, 0, 0, 0});
        for (int band = 1; band < 64; ++band) {
            scans.push_back({1, {0}, band, band, 0, 9});
            for (int bit = 9; bit > 0; --bit) {
                scans.push_back({1, {0}, band, band, bit, bit - 1});
            }
        }
        // The library keeps a pointer to the script, so the vector is declared outside this block
        // to outlive the compression.
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    // The marker has to go between jpeg_start_compress and the first scanline. Orientation 0 means
    // that no Exif block is written.
    if (options.orientation != 0) {
        // "Exif\0\0", a TIFF header and one directory of one entry: the orientation, a short.
        const bool be = options.bigEndianExif;
        // Writes the tag 0x0112 as 01 12 in big-endian order and as 12 01 in little-endian order.
        auto put16 = [be](std::vector<std::uint8_t>& v, unsigned x) {
            be ? v.insert(v.end(), {std::uint8_t(x >> 8), std::uint8_t(x)})
               : v.insert(v.end(), {std::uint8_t(x), std::uint8_t(x >> 8)});
        };
        auto put32 = [&](std::vector<std::uint8_t>& v, unsigned x) {
            be ? (put16(v, x >> 16), put16(v, x & 0xFFFF)) : (put16(v, x & 0xFFFF), put16(v, x >> 16));
        };
        std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
        exif.insert(exif.end(), be ? std::initializer_list<std::uint8_t>{'M', 'M'}
                                   : std::initializer_list<std::uint8_t>{'I', 'I'});
        put16(exif, 42);
        // The directory's offset is counted from the byte-order mark, not from the "Exif" prefix:
        // 2 bytes of mark, 2 of signature and 4 of offset make 8.
        put32(exif, 8);
        put16(exif, 2); // two entries, the first another tag
        // An entry takes 12 bytes: tag, type, count and a 4-byte value. Placing a different tag
        // first means a reader must search for the orientation instead of taking the first entry.
        put16(exif, 0x010F), put16(exif, 2), put32(exif, 4), put32(exif, 0x6D616B65);
        // A short fills the first two bytes of the value field in either byte order, and the zero
        // after it pads the field to four.
        put16(exif, 0x0112), put16(exif, 3), put32(exif, 1),
            put16(exif, static_cast<unsigned>(options.orientation)), put16(exif, 0);
        // A zero offset says that no further directory follows.
        put32(exif, 0);
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    std::vector<JSAMPLE> row(static_cast<std::size_t>(pixels.width * info.input_components));
    // jpeg_write_scanlines advances next_scanline, so it serves as both the loop counter and the
    // source row.
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t p = pixels.argb[info.next_scanline * static_cast<std::size_t>(pixels.width) +
                                                static_cast<std::size_t>(x)];
            JSAMPLE* at = row.data() + x * info.input_components;
            if (options.colour == Colour::Grey) {
                at[0] = Channel(p, 8);
            } else if (options.colour == Colour::Cmyk) {
                // Inverted, no black: each ink's stored value is the colour's own channel.
                at[0] = Channel(p, 16), at[1] = Channel(p, 8), at[2] = Channel(p, 0), at[3] = 255;
            } else {
                at[0] = Channel(p, 16), at[1] = Channel(p, 8), at[2] = Channel(p, 0);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<std::uint8_t> EncodeWebp(const Pixels& pixels, bool lossless, bool alpha)
{
    std::vector<std::uint8_t> bgra;
    for (const std::uint32_t p : pixels.argb) {
        // The encoder reads blue first. Without alpha the pixels are made opaque but keep their
        // colours, so transparent ones show whatever colour they hold.
        bgra.insert(bgra.end(), {Channel(p, 0), Channel(p, 8), Channel(p, 16),
                                 alpha ? Channel(p, 24) : std::uint8_t{255}});
    }
    // The library allocates the result, hence the copy and the WebPFree below. The 90 is the lossy
    // quality.
    std::uint8_t* encoded = nullptr;
    const int stride = pixels.width * 4;
    const std::size_t size =
        lossless ? WebPEncodeLosslessBGRA(bgra.data(), pixels.width, pixels.height, stride, &encoded)
                 : WebPEncodeBGRA(bgra.data(), pixels.width, pixels.height, stride, 90, &encoded);
    std::vector<std::uint8_t> out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

namespace {

int AppendGif(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    // giflib compares this count with the length it asked for and treats a difference as a write
    // error.
    return length;
}

} // namespace

std::vector<std::uint8_t> EncodeGif(const Pixels& pixels, GifOptions options)
{
    std::map<std::uint32_t, int> index;
    std::vector<GifColorType> colours;
    for (const std::uint32_t p : pixels.argb) {
        // Alpha is masked off, so pixels that differ only in alpha share an entry. Colours are
        // numbered in order of first appearance, which makes the first pixel's colour index 0 and
        // lets a caller work out transparentIndex.
        if (index.emplace(p & 0xFFFFFF, static_cast<int>(colours.size())).second) {
            colours.push_back({Channel(p, 16), Channel(p, 8), Channel(p, 0)});
        }
    }
    // Padding to 256 keeps the table a power of two, as giflib requires, and makes entry 255 white
    // for the second frame. That holds for pictures of at most 255 colours.
    colours.resize(256, GifColorType{0xFF, 0xFF, 0xFF});
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // Selects the 89a version, to which the transparency extension belongs. It must be set before
    // the screen descriptor writes the header.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, options.screenWidth ? options.screenWidth : pixels.width,
                      options.screenHeight ? options.screenHeight : pixels.height, 8, 0, map);
    if (options.transparentIndex >= 0) {
        // The low bit of the first byte says that the transparent index in the last byte counts,
        // and the two middle bytes are a zero delay. The block applies to the image that follows,
        // so it precedes the image descriptor.
        const GifByteType control[] = {0x01, 0, 0, static_cast<GifByteType>(options.transparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, options.left, options.top, pixels.width, pixels.height, options.interlaced,
                     nullptr);
    std::vector<int> order;
    // giflib records the interlace flag but leaves the row order to its caller. For a height of 10
    // the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    if (options.interlaced) {
        for (const auto& [start, step] :
             {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
            for (int y = start; y < pixels.height; y += step) {
                order.push_back(y);
            }
        }
    } else {
        for (int y = 0; y < pixels.height; ++y) {
            order.push_back(y);
        }
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(pixels.width));
    for (const int y : order) {
        for (int x = 0; x < pixels.width; ++x) {
            line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(
                index[pixels.argb[static_cast<std::size_t>(y * pixels.width + x)] & 0xFFFFFF]);
        }
        EGifPutLine(gif, line.data(), pixels.width);
    }
    // The extra frame covers the picture's size in white, so a decoder that runs past the first
    // frame gives a visibly different result.
    if (options.secondFrame) {
        const std::vector<GifPixelType> white(static_cast<std::size_t>(pixels.width), 255);
        EGifPutImageDesc(gif, 0, 0, pixels.width, pixels.height, false, nullptr);
        for (int y = 0; y < pixels.height; ++y) {
            EGifPutLine(gif, const_cast<GifPixelType*>(white.data()), pixels.width);
        }
    }
    // giflib made its own copy of the map for the screen descriptor, so this one is still ours to
    // free.
    GifFreeMapObject(map);
    // Closing writes the trailer, so the output is complete only after this call.
    EGifCloseFile(gif, &error);
    return out;
}

} // namespace picture_test
