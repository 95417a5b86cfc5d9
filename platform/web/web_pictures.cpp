// The program's own picture reader, for the page: before a chosen pair replaces the pictures, the
// page hands each file to these calls, in an instance of the program that never runs, so that
// the pair changes only when the program will show both. The page reads the answer's text and
// whether it is about the picture's size, which it asks before it decodes a large picture.
#include "platform/bmp/bmp_reader.h"

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace {

platform::BmpRejection lastRefusal;
std::string lastRefusalText;

} // namespace

extern "C" {

// Whether the file's bytes are a picture the program shows; when not, the two calls below say why.
EMSCRIPTEN_KEEPALIVE bool WebReadPicture(const std::uint8_t* bytes, std::size_t size)
{
    const platform::BmpReading reading = platform::ReadBmp(std::span<const std::uint8_t>(bytes, size));
    if (reading.picture) {
        return true;
    }
    lastRefusal = reading.rejection;
    lastRefusalText = platform::Describe(lastRefusal);
    return false;
}

// The last refusal in the reader's words: "larger than the pixel limit: ...".
EMSCRIPTEN_KEEPALIVE const char* WebPictureRefusal()
{
    return lastRefusalText.c_str();
}

EMSCRIPTEN_KEEPALIVE bool WebPictureTooLarge()
{
    return lastRefusal.fault == platform::BmpFault::TooLarge;
}
}
