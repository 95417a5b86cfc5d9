// The BMP reader's fuzz target: any bytes are a file. A picture that decodes is scaled to
// 640x480 as the loader does, and a rectangle taken from the input's last bytes is stretched
// as StretchBlt would, so the filter meets every picture and rectangle the fuzzer can make.

#include "platform/bmp/bmp_reader.h"
#include "platform/bmp/resample.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int TargetWidth = 640;
constexpr int TargetHeight = 480;

// Reading the targets keeps the decode and both scalings from being optimised away.
volatile std::uint32_t Sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<platform::Picture> picture = platform::ReadBmp({data, size}).picture;
    if (!picture) {
        return 0;
    }
    const std::uint32_t* pixels = picture->pixels.data();
    std::vector<std::uint32_t> target(TargetWidth * TargetHeight);
    platform::ResamplePicture(pixels, picture->width, picture->height, picture->width,
                              {0, 0, picture->width, picture->height}, target.data(), TargetWidth,
                              TargetHeight, TargetWidth);
    Sink = target[0] ^ target[target.size() - 1];

    if (size >= 16) {
        platform::PixelRect rect;
        std::memcpy(&rect.x, data + size - 16, 4);
        std::memcpy(&rect.y, data + size - 12, 4);
        std::memcpy(&rect.width, data + size - 8, 4);
        std::memcpy(&rect.height, data + size - 4, 4);
        platform::ResamplePicture(pixels, picture->width, picture->height, picture->width, rect,
                                  target.data(), 64, 48, TargetWidth);
        Sink = target[0];
    }
    return 0;
}
