// WebP by libwebp, lossy and lossless, decoded as BGRA straight into the picture; alpha is put
// over black. An animation is refused: libwebp's decoder takes still pictures only.
#include "platform/pictures/decoders.h"
#include "platform/pictures/image_libraries.h"

namespace platform {
namespace {

std::string StatusProblem(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: return "truncated WebP data";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "a WebP this program does not take";
    case VP8_STATUS_OUT_OF_MEMORY: return "not enough memory for the picture";
    default: return "a corrupt WebP";
    }
}

} // namespace

PictureReading ReadWebp(std::span<const std::uint8_t> file)
{
    std::string error;
    const WebpCalls* webp = LoadedImageLibrary<WebpCalls>(error);
    if (webp == nullptr) {
        return Failed(error);
    }
    WebPBitstreamFeatures features{};
    VP8StatusCode status =
        webp->WebPGetFeaturesInternal(file.data(), file.size(), &features, WEBP_DECODER_ABI_VERSION);
    if (status != VP8_STATUS_OK) {
        return Failed(StatusProblem(status));
    }
    if (features.has_animation) {
        return Failed("an animated WebP: this program shows still pictures only");
    }
    std::optional<Picture> picture = AllocatePicture(features.width, features.height, error);
    if (!picture) {
        return Failed(error);
    }
    WebPDecoderConfig config{};
    if (!webp->WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION)) {
        return Failed("cannot load libwebp (a version whose decoder does not match)");
    }
    // Into the picture's own memory, so libwebp allocates no picture of its own to free.
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(picture->pixels.data());
    config.output.u.RGBA.stride = picture->width * 4;
    config.output.u.RGBA.size = picture->pixels.size() * 4;
    status = webp->WebPDecode(file.data(), file.size(), &config);
    if (status != VP8_STATUS_OK) {
        return Failed(StatusProblem(status));
    }
    if (features.has_alpha) {
        ComposeOverBlack(*picture);
    } else {
        for (std::uint32_t& pixel : picture->pixels) {
            pixel &= 0x00FFFFFF;
        }
    }
    return {std::move(picture), {}};
}

} // namespace platform
