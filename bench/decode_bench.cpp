// A phone's photo and a large drawing decoded into the 640x480 picture the program shows, each
// beside its library's own decode of the same file: a 12-megapixel JPEG (4000x3000) against
// libjpeg-turbo decoding it at a quarter of its size into memory, as `djpeg -scale 1/4` does,
// and a 24-megapixel PNG (6000x4000) against libpng's own decode of it. The program's side is
// the loader's whole road: the picture reader, then the scaling to 640x480.
#include "bench/ratio_report.h"
#include "platform/bmp/resample.h"
#include "platform/pictures/picture_reader.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Something like a photo: smooth light with fine grain, which JPEG and PNG both find hard to
// shrink, as they do a camera's.
std::vector<std::uint8_t> PhotoRgb(int width, int height)
{
    // Widening the width first makes the whole product a size_t: the PNG's picture comes to 6000 *
    // 4000 * 3 = 72,000,000 bytes.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    // The fixed seed gives the same pixels on every run, so timings of different runs are taken on
    // the same pictures.
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top four bits of the noise give 0 to 15, so the grain runs from -8 to 7. Red and
            // green stay within 28 to 228 before it and 20 to 235 after it; blue, from 96 to 159
            // before it, ends within 88 to 166.
            const int grain = static_cast<int>(noise >> 28) - 8;
            std::uint8_t* at = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            at[0] =
                static_cast<std::uint8_t>(std::clamp(128 + int(100 * std::sin(x * 0.003)) + grain, 0, 255));
            at[1] =
                static_cast<std::uint8_t>(std::clamp(128 + int(100 * std::cos(y * 0.004)) + grain, 0, 255));
            at[2] = static_cast<std::uint8_t>(std::clamp(96 + (x + y) % 64 + grain, 0, 255));
        }
    }
    return rgb;
}

// The file is encoded once, on the first call, and kept until the program ends, so later calls
// cost no encoding and callers may hold the reference.
const Bytes& Jpeg12Megapixels()
{
    static const Bytes file = [] {
        constexpr int width = 4000, height = 3000;
        const std::vector<std::uint8_t> rgb = PhotoRgb(width, height);
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        // The error handler has to be in place before the compressor is created, since creation
        // already reports through it. The standard one prints its message and exits the process,
        // which is why no call below is checked.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // Starting from a null buffer, libjpeg allocates the memory itself and replaces it as the
        // file grows. The pointer and the size are final only after jpeg_finish_compress.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = width;
        info.image_height = height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so that is set first; they also reset the
        // quantization tables, so the quality has to come after them.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        // jpeg_write_scanlines advances next_scanline by the rows it took, which is what ends this
        // loop.
        while (info.next_scanline < info.image_height) {
            // The cast is there because libjpeg's row type is not const; compressing only reads
            // the row.
            JSAMPROW row[] = {const_cast<JSAMPLE*>(rgb.data() + info.next_scanline * std::size_t{width} * 3)};
            jpeg_write_scanlines(&info, row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        Bytes bytes(buffer, buffer + size);
        // The buffer came from the library's malloc, so it is freed by hand once its bytes have
        // been copied.
        std::free(buffer);
        return bytes;
    }();
    return file;
}

// libpng hands over the encoded file in pieces, in order; appending each to the vector given to
// png_set_write_fn rebuilds the whole file.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

const Bytes& Png24Megapixels()
{
    static const Bytes file = [] {
        constexpr int width = 6000, height = 4000;
        const std::vector<std::uint8_t> rgb = PhotoRgb(width, height);
        Bytes bytes;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports an error by jumping back here with a nonzero value, so a failed encode
        // stops the program instead of leaving half a file to be timed.
        if (setjmp(png_jmpbuf(png)))
            std::abort();
        png_set_write_fn(png, &bytes, AppendBytes, nullptr);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return bytes;
    }();
    return file;
}

// The loader's road: the picture for the screen, scaled to it.
void IntoTheScreen(benchmark::State& state, const Bytes& file)
{
    // Allocated outside the loop, so the screen's memory is not part of the time, while the
    // picture the reader returns is.
    std::vector<std::uint32_t> screen(640 * 480);
    for (auto _ : state) {
        const platform::PictureReading reading = platform::ReadPicture(file, 640, 480);
        if (!reading.picture) {
            state.SkipWithError(reading.problem.c_str());
            return;
        }
        const platform::Picture& picture = *reading.picture;
        platform::ResamplePicture(picture.pixels.data(), picture.width, picture.height, picture.width,
                                  {0, 0, picture.width, picture.height}, screen.data(), 640, 480, 640);
        benchmark::DoNotOptimize(screen.data());
    }
}

// What `djpeg -scale 1/4` does, into memory: RGB rows at a quarter of the size.
void LibjpegQuarter(benchmark::State& state)
{
    const Bytes& file = Jpeg12Megapixels();
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        // The scale goes between reading the header, which resets it, and starting the
        // decompression, which fixes the output size: 4000x3000 becomes 1000x750, or 2,250,000
        // bytes of RGB.
        info.scale_num = 1;
        info.scale_denom = 4;
        jpeg_start_decompress(&info);
        std::vector<JSAMPLE> pixels(std::size_t{info.output_width} * info.output_height * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row[] = {pixels.data() + std::size_t{info.output_scanline} * info.output_width * 3};
            jpeg_read_scanlines(&info, row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// A read position in a file held in memory; it points at the bytes and does not own them.
struct PngSource {
    const Bytes* file;
    std::size_t at;
};

// Each call continues where the last one stopped, as libpng reads the file strictly forwards.
void ReadFromMemory(png_structp png, png_bytep into, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    std::memcpy(into, source->file->data() + source->at, length);
    source->at += length;
}

// libpng's own decode of the whole picture into memory, as it stores it.
void LibpngWhole(benchmark::State& state)
{
    const Bytes& file = Png24Megapixels();
    for (auto _ : state) {
        // A fresh source each iteration starts the decode at the first byte again.
        PngSource source{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
            std::abort();
        png_set_read_fn(png, &source, ReadFromMemory);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        std::vector<png_byte> pixels(png_get_rowbytes(png, info) * height);
        // png_read_image wants one pointer per row; here they all point into a single block,
        // 18,000 bytes apart for this RGB picture.
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = pixels.data() + y * png_get_rowbytes(png, info);
        png_read_image(png, rows.data());
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
        (void)width;
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Jpeg12Mpx/IntoTheScreen", [](benchmark::State& state) {
        IntoTheScreen(state, Jpeg12Megapixels());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Jpeg12Mpx/LibjpegQuarterScale", LibjpegQuarter)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Png24Mpx/IntoTheScreen", [](benchmark::State& state) {
        IntoTheScreen(state, Png24Megapixels());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Png24Mpx/LibpngWhole", LibpngWhole)->Unit(benchmark::kMillisecond);
    // Each entry names the measured benchmark, the one it is compared with and the goal for their
    // ratio: at 1.3, a 40 ms libjpeg decode would allow 52 ms. The names repeat those registered
    // above and have to change with them.
    const std::vector<RatioGoal> ratios = {
        {"Jpeg12Mpx/IntoTheScreen", "Jpeg12Mpx/LibjpegQuarterScale", 1.3},
        {"Png24Mpx/IntoTheScreen", "Png24Mpx/LibpngWhole", 1.2},
    };
    // Asking for the sizes builds both files here, before any benchmark runs.
    const std::vector<std::string> notes = {
        "The JPEG is " + std::to_string(Jpeg12Megapixels().size() / 1024) + " KiB, the PNG " +
            std::to_string(Png24Megapixels().size() / 1024) + " KiB.",
    };
    return RunBenchmarksWithRatios(argc, argv, ratios, notes);
}
