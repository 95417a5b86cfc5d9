// The image libraries the picture decoders stand on (libpng, libjpeg-turbo, libwebp, giflib),
// each opened only when a picture of its kind is read: the program does not link them, so a run
// on BMP files loads none. Their headers give the types and constants; the functions called are
// looked up by name in each library's stable soname, the ABI the headers describe.
#pragma once

#include <cstddef>
#include <cstdio> // jpeglib.h uses FILE and size_t without including them

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <mutex>
#include <string>

// Every function each decoder calls, as X(name); each table holds one pointer of each one's own
// type.
#define LUMIBLEND_PNG_CALLS(X)                                                                               \
    X(png_create_read_struct)                                                                                \
    X(png_create_info_struct)                                                                                \
    X(png_destroy_read_struct)                                                                               \
    X(png_set_read_fn)                                                                                       \
    X(png_get_io_ptr)                                                                                        \
    X(png_get_error_ptr)                                                                                     \
    X(png_set_user_limits)                                                                                   \
    X(png_read_info)                                                                                         \
    X(png_get_IHDR)                                                                                          \
    X(png_get_valid)                                                                                         \
    X(png_set_expand)                                                                                        \
    X(png_set_scale_16)                                                                                      \
    X(png_set_gray_to_rgb)                                                                                   \
    X(png_set_bgr)                                                                                           \
    X(png_set_filler)                                                                                        \
    X(png_set_interlace_handling)                                                                            \
    X(png_read_update_info)                                                                                  \
    X(png_get_channels)                                                                                      \
    X(png_read_image)                                                                                        \
    X(png_read_row)

#define LUMIBLEND_JPEG_CALLS(X)                                                                              \
    X(jpeg_std_error)                                                                                        \
    X(jpeg_CreateDecompress)                                                                                 \
    X(jpeg_destroy_decompress)                                                                               \
    X(jpeg_mem_src)                                                                                          \
    X(jpeg_save_markers)                                                                                     \
    X(jpeg_read_header)                                                                                      \
    X(jpeg_calc_output_dimensions)                                                                           \
    X(jpeg_start_decompress)                                                                                 \
    X(jpeg_read_scanlines)

#define LUMIBLEND_WEBP_CALLS(X)                                                                              \
    X(WebPGetFeaturesInternal)                                                                               \
    X(WebPInitDecoderConfigInternal)                                                                         \
    X(WebPDecode)

#define LUMIBLEND_GIF_CALLS(X)                                                                               \
    X(DGifOpen)                                                                                              \
    X(DGifCloseFile)                                                                                         \
    X(DGifGetRecordType)                                                                                     \
    X(DGifGetImageDesc)                                                                                      \
    X(DGifGetLine)                                                                                           \
    X(DGifGetExtension)                                                                                      \
    X(DGifGetExtensionNext)                                                                                  \
    X(GifErrorString)

namespace platform {

// Opens the library's file, or says which library could not be loaded and why.
void* OpenImageLibrary(const char* file, const char* library, std::string& error);
// The address of the function `name` in an opened library, or null with why in `error`.
void* FindImageLibraryCall(void* handle, const char* name, const char* library, std::string& error);

#define LUMIBLEND_IMAGE_CALL(name) decltype(&::name) name = nullptr;
#define LUMIBLEND_FIND_IMAGE_CALL(name)                                                                      \
    &&(name = reinterpret_cast<decltype(&::name)>(FindImageLibraryCall(handle, #name, Library, error)))

struct PngCalls {
    static constexpr const char* File = "libpng16.so.16";
    static constexpr const char* Library = "libpng";
    LUMIBLEND_PNG_CALLS(LUMIBLEND_IMAGE_CALL)
    bool Find(void* handle, std::string& error)
    {
        return true LUMIBLEND_PNG_CALLS(LUMIBLEND_FIND_IMAGE_CALL);
    }
};

struct JpegCalls {
    static constexpr const char* File = "libjpeg.so.62";
    static constexpr const char* Library = "libjpeg-turbo";
    LUMIBLEND_JPEG_CALLS(LUMIBLEND_IMAGE_CALL)
    bool Find(void* handle, std::string& error)
    {
        return true LUMIBLEND_JPEG_CALLS(LUMIBLEND_FIND_IMAGE_CALL);
    }
};

struct WebpCalls {
    static constexpr const char* File = "libwebp.so.7";
    static constexpr const char* Library = "libwebp";
    LUMIBLEND_WEBP_CALLS(LUMIBLEND_IMAGE_CALL)
    bool Find(void* handle, std::string& error)
    {
        return true LUMIBLEND_WEBP_CALLS(LUMIBLEND_FIND_IMAGE_CALL);
    }
};

struct GifCalls {
    static constexpr const char* File = "libgif.so.7";
    static constexpr const char* Library = "giflib";
    LUMIBLEND_GIF_CALLS(LUMIBLEND_IMAGE_CALL)
    bool Find(void* handle, std::string& error)
    {
        return true LUMIBLEND_GIF_CALLS(LUMIBLEND_FIND_IMAGE_CALL);
    }
};

#undef LUMIBLEND_FIND_IMAGE_CALL
#undef LUMIBLEND_IMAGE_CALL

// The process's own table of one library, opened on the first call and kept until the process
// ends; null, with why in `error`, when the library is missing or lacks one of the functions.
// Safe to call from any thread.
template <typename Calls>
const Calls* LoadedImageLibrary(std::string& error)
{
    static Calls calls;
    static const Calls* loaded = nullptr;
    static std::string failure;
    static std::once_flag opened;
    std::call_once(opened, [] {
        // Never closed: a picture decoded later needs the same library again.
        void* handle = OpenImageLibrary(Calls::File, Calls::Library, failure);
        if (handle != nullptr && calls.Find(handle, failure)) {
            loaded = &calls;
        }
    });
    if (loaded == nullptr) {
        error = failure;
    }
    return loaded;
}

} // namespace platform
