// PNG by libpng: every colour type and depth expanded to 8-bit BGRA or BGRX rows written straight
// into the picture (palettes and low depths expanded, 16-bit rounded to 8, grey made RGB, a tRNS
// chunk made alpha, interlaced passes put together), then alpha put over black.
//
// libpng reports an error by calling back and never returning: the callback jumps back into
// Decode, past only libpng's own frames. So that the jump skips no destructor and finds every
// value in memory, whatever the read changes lives in PngRead, made before the jump is set.
#include "platform/pictures/decoders.h"
#include "platform/pictures/image_libraries.h"

#include <csetjmp>
#include <cstring>
#include <vector>

namespace platform {
namespace {

struct PngRead {
    const PngCalls* png = nullptr;
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
    png_structp read = nullptr;
    png_infop info = nullptr;
    std::optional<Picture> picture;
    std::vector<png_bytep> rows; // an interlaced picture's, into its pixels
    std::vector<png_byte> row;   // a plain picture's, one at a time
    bool alpha = false;
    std::string problem;
    std::jmp_buf failed;
};

// The read under way on this thread, for libpng's callbacks, whose own pointers libpng keeps
// where only its functions reach.
thread_local PngRead* reading = nullptr;

// Why a read stopped, as the jump back into Decode says it.
enum Stop { LibraryError = 1, Truncated };

// The problem is copied before the jump: libpng may have made the message in a buffer of its own.
[[noreturn]] void StopReading(Stop why, const char* problem)
{
    reading->problem = problem;
    std::longjmp(reading->failed, why);
}

[[noreturn]] void OnError(png_structp, png_const_charp message)
{
    StopReading(LibraryError, message);
}

// Warnings are of what libpng mends or leaves out itself (a colour profile it does not trust,
// an ancillary chunk with a bad checksum): the picture stands.
void OnWarning(png_structp, png_const_charp)
{}

void ReadBytes(png_structp, png_bytep into, png_size_t length)
{
    PngRead& state = *reading;
    if (length > state.file.size() - state.at) {
        StopReading(Truncated, "truncated PNG data");
    }
    std::memcpy(into, state.file.data() + state.at, length);
    state.at += length;
}

// False, with state.problem, when the file is no picture; nothing of it is freed here.
bool Decode(PngRead& state)
{
    const PngCalls& png = *state.png;
    switch (setjmp(state.failed)) {
    case 0: break;
    case LibraryError: state.problem = "a corrupt PNG: " + state.problem; return false;
    default: return false;
    }
    state.read = png.png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    state.info = state.read != nullptr ? png.png_create_info_struct(state.read) : nullptr;
    if (state.info == nullptr) {
        state.problem = "libpng could not start a read";
        return false;
    }
    png.png_set_read_fn(state.read, nullptr, ReadBytes);
    // The pixel limit is ours to tell, not libpng's narrower default.
    png.png_set_user_limits(state.read, 0x7FFFFFFF, 0x7FFFFFFF);
    png.png_read_info(state.read, state.info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png.png_get_IHDR(state.read, state.info, &width, &height, &depth, &colourType, &interlace, nullptr,
                     nullptr);
    state.picture = AllocatePicture(width, height, state.problem);
    if (!state.picture) {
        return false;
    }
    state.alpha =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png.png_get_valid(state.read, state.info, PNG_INFO_tRNS);
    png.png_set_expand(state.read);
    png.png_set_scale_16(state.read);
    png.png_set_gray_to_rgb(state.read);
    if (interlace != PNG_INTERLACE_NONE) {
        // The passes are put together in the picture itself, so its rows must be the picture's
        // pixels already.
        png.png_set_bgr(state.read);
        if (!state.alpha) {
            png.png_set_filler(state.read, 0, PNG_FILLER_AFTER);
        }
        png.png_set_interlace_handling(state.read);
    }
    png.png_read_update_info(state.read, state.info);
    const png_byte channels = png.png_get_channels(state.read, state.info);
    if (channels != (interlace != PNG_INTERLACE_NONE ? 4 : state.alpha ? 4 : 3)) {
        state.problem = "a PNG whose rows libpng does not widen as asked";
        return false;
    }
    if (interlace != PNG_INTERLACE_NONE) {
        state.rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) {
            state.rows[y] =
                reinterpret_cast<png_bytep>(state.picture->pixels.data() + std::size_t{y} * width);
        }
        png.png_read_image(state.read, state.rows.data());
        return true;
    }
    // Row by row through one buffer, each row made pixels in one pass while it is in the cache:
    // fewer passes over the picture than libpng's own reordering and filling.
    state.row.resize(std::size_t{width} * channels);
    for (png_uint_32 y = 0; y < height; ++y) {
        png.png_read_row(state.read, state.row.data(), nullptr);
        std::uint32_t* pixel = state.picture->pixels.data() + std::size_t{y} * width;
        const png_byte* sample = state.row.data();
        if (channels == 3) {
            for (png_uint_32 x = 0; x < width; ++x, sample += 3) {
                pixel[x] = std::uint32_t{sample[0]} << 16 | std::uint32_t{sample[1]} << 8 | sample[2];
            }
        } else {
            for (png_uint_32 x = 0; x < width; ++x, sample += 4) {
                pixel[x] = std::uint32_t{sample[3]} << 24 | std::uint32_t{sample[0]} << 16 |
                           std::uint32_t{sample[1]} << 8 | sample[2];
            }
        }
    }
    return true;
}

} // namespace

PictureReading ReadPng(std::span<const std::uint8_t> file)
{
    std::string error;
    PngRead state;
    state.png = LoadedImageLibrary<PngCalls>(error);
    if (state.png == nullptr) {
        return Failed(error);
    }
    state.file = file;
    reading = &state;
    const bool decoded = Decode(state);
    reading = nullptr;
    if (state.read != nullptr) {
        state.png->png_destroy_read_struct(&state.read, &state.info, nullptr);
    }
    if (!decoded) {
        return Failed(std::move(state.problem));
    }
    if (state.alpha) {
        ComposeOverBlack(*state.picture);
    }
    return {std::move(state.picture), {}};
}

} // namespace platform
