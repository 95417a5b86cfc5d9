// JPEG by libjpeg-turbo: baseline and progressive, grey, colour and CMYK, decoded into BGRX rows
// written straight into the picture, then turned upright by its EXIF orientation. A photo far
// larger than the size it is shown at is decoded at a half, a quarter or an eighth of its size
// by the library's DCT scaling, which costs a fraction of a whole decode.
//
// libjpeg reports an error by calling back and never returning: the callback jumps back into
// Decode, past only the library's own frames. So that the jump skips no destructor and finds
// every value in memory, whatever the read changes lives in JpegRead, made before the jump is set.
#include "platform/pictures/decoders.h"
#include "platform/pictures/image_libraries.h"
#include "platform/pictures/orientation.h"

#include <jerror.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstring>

namespace platform {
namespace {

// A progressive file may hold any number of scans, each a pass over the whole picture: a small
// file of many thousands takes minutes. libjpeg-turbo's own tools refuse more than this many.
constexpr int MaxScans = 500;

struct JpegRead;

// The library's error manager with the read it belongs to, which its callbacks are handed.
struct ErrorManager {
    jpeg_error_mgr manager{};
    JpegRead* read = nullptr;
};

struct JpegRead {
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    const JpegCalls* jpeg = nullptr;
    jpeg_decompress_struct info{};
    std::optional<Picture> picture;
    int orientation = 1;
    bool cmyk = false;
    std::string problem;
    std::jmp_buf failed;
};

JpegRead& ReadOf(j_common_ptr info)
{
    return *reinterpret_cast<ErrorManager*>(info->err)->read;
}

[[noreturn]] void StopReading(j_common_ptr info, const char* problem)
{
    JpegRead& read = ReadOf(info);
    read.problem = problem;
    std::longjmp(read.failed, 1);
}

[[noreturn]] void OnError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    // "Bogus marker length" reads as part of a sentence once its first letter is small.
    message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    JpegRead& read = ReadOf(info);
    read.problem = "a corrupt JPEG: ";
    read.problem += message;
    std::longjmp(read.failed, 1);
}

// Warnings are of data the library mends as it goes (a stray byte between markers), and show
// the picture as a viewer would, but for the two that mean the picture's data ended before the
// picture did: the file ended, or a marker came first (a header that claims a larger picture
// than its data holds). The library would then fill the rest with grey as if it were there.
void OnMessage(j_common_ptr info, int level)
{
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF) {
        StopReading(info, "truncated JPEG data");
    }
    if (level == -1 && info->err->msg_code == JWRN_HIT_MARKER) {
        StopReading(info, "a corrupt JPEG: its data ends before the picture does");
    }
}

void OnProgress(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans) {
        StopReading(info, "a JPEG of more scans than any real one has");
    }
}

// The largest DCT reduction (1/2, 1/4 or 1/8) that leaves the picture at least as large as the
// target in each direction; 1 when the target is its own size or as large.
unsigned Reduction(unsigned width, unsigned height, int targetWidth, int targetHeight)
{
    if (targetWidth <= 0 || targetHeight <= 0) {
        return 1;
    }
    for (unsigned reduction = 8; reduction > 1; reduction /= 2) {
        if ((width + reduction - 1) / reduction >= static_cast<unsigned>(targetWidth) &&
            (height + reduction - 1) / reduction >= static_cast<unsigned>(targetHeight)) {
            return reduction;
        }
    }
    return 1;
}

// False, with read.problem, when the file is no picture; nothing of it is freed here.
bool Decode(JpegRead& read, std::span<const std::uint8_t> file, int targetWidth, int targetHeight)
{
    const JpegCalls& jpeg = *read.jpeg;
    if (setjmp(read.failed)) {
        return false;
    }
    jpeg.jpeg_std_error(&read.errors.manager);
    read.errors.manager.error_exit = OnError;
    read.errors.manager.emit_message = OnMessage;
    read.errors.read = &read;
    read.progress.progress_monitor = OnProgress;
    read.info.err = &read.errors.manager;
    jpeg.jpeg_CreateDecompress(&read.info, JPEG_LIB_VERSION, sizeof read.info);
    read.info.progress = &read.progress;
    jpeg.jpeg_mem_src(&read.info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg.jpeg_save_markers(&read.info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg.jpeg_read_header(&read.info, TRUE) != JPEG_HEADER_OK) {
        read.problem = "a JPEG of tables only, without a picture";
        return false;
    }
    // The library sizes its own buffers by the picture: the limit goes first.
    if (std::optional<std::string> beyond = BeyondPixelLimit(read.info.image_width, read.info.image_height)) {
        read.problem = "larger than the pixel limit: " + *beyond;
        return false;
    }
    for (jpeg_saved_marker_ptr marker = read.info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1) {
            read.orientation = ExifOrientation({marker->data, marker->data_length});
            if (read.orientation != 1) {
                break;
            }
        }
    }
    const bool swapped = SwapsAxes(read.orientation);
    read.info.scale_num = 1;
    read.info.scale_denom =
        Reduction(read.info.image_width, read.info.image_height, swapped ? targetHeight : targetWidth,
                  swapped ? targetWidth : targetHeight);
    read.cmyk = read.info.jpeg_color_space == JCS_CMYK || read.info.jpeg_color_space == JCS_YCCK;
    read.info.out_color_space = read.cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg.jpeg_calc_output_dimensions(&read.info);
    read.picture = AllocatePicture(read.info.output_width, read.info.output_height, read.problem);
    if (!read.picture) {
        return false;
    }
    jpeg.jpeg_start_decompress(&read.info);
    const std::size_t width = read.info.output_width;
    while (read.info.output_scanline < read.info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION first = read.info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, read.info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = reinterpret_cast<JSAMPROW>(read.picture->pixels.data() + (first + i) * width);
        }
        jpeg.jpeg_read_scanlines(&read.info, rows, count);
    }
    return true;
}

// CMYK bytes (C, M, Y, K in memory order) to 0x00RRGGBB. Adobe's applications, which write
// nearly every CMYK JPEG and mark it with their APP14 segment, store the inks inverted.
void CmykToRgb(Picture& picture, bool inverted)
{
    for (std::uint32_t& pixel : picture.pixels) {
        std::uint8_t ink[4];
        std::memcpy(ink, &pixel, 4);
        const unsigned k = inverted ? ink[3] : 255u - ink[3];
        std::uint32_t rgb = 0;
        for (int i = 0; i < 3; ++i) {
            const unsigned c = inverted ? ink[i] : 255u - ink[i];
            rgb = rgb << 8 | (c * k + 127) / 255;
        }
        pixel = rgb;
    }
}

} // namespace

PictureReading ReadJpeg(std::span<const std::uint8_t> file, int targetWidth, int targetHeight)
{
    std::string error;
    JpegRead read;
    read.jpeg = LoadedImageLibrary<JpegCalls>(error);
    if (read.jpeg == nullptr) {
        return Failed(error);
    }
    const bool decoded = Decode(read, file, targetWidth, targetHeight);
    const bool adobe = read.info.saw_Adobe_marker;
    read.jpeg->jpeg_destroy_decompress(&read.info);
    if (!decoded) {
        return Failed(std::move(read.problem));
    }
    if (read.cmyk) {
        CmykToRgb(*read.picture, adobe);
    } else {
        // The library fills the fourth byte of each pixel; a picture's is 0.
        for (std::uint32_t& pixel : read.picture->pixels) {
            pixel &= 0x00FFFFFF;
        }
    }
    return {Oriented(std::move(*read.picture), read.orientation), {}};
}

} // namespace platform
