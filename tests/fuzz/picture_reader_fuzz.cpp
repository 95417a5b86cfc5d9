// The picture reader's fuzz target: any bytes are a file, read as the loader reads a picture
// for the 640x480 screen, so that every decoder (and a JPEG's scaling and EXIF orientation)
// meets whatever the fuzzer makes of the seeds, which hold small files of each kind.

#include "platform/pictures/picture_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reading the picture keeps the decode from being optimised away.
volatile std::uint32_t Sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::PictureReading reading = platform::ReadPicture({data, size}, 640, 480);
    if (reading.picture && !reading.picture->pixels.empty()) {
        Sink = reading.picture->pixels.front() ^ reading.picture->pixels.back();
    }
    return 0;
}
