// Code page 936 to UTF-8 with the C library's iconv.
#include "platform/user/code_page_936.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace platform {

namespace {

constexpr char ReplacementCharacter[] = "\xEF\xBF\xBD";

} // namespace

std::string FromCodePage936(const std::string& bytes)
{
    std::string text;
    const iconv_t converter = iconv_open("UTF-8", "CP936");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        std::fputs("message box: no CP936 conversion in this C library; non-ASCII shown as U+FFFD\n", stderr);
        for (const char byte : bytes) {
            text += static_cast<unsigned char>(byte) < 0x80 ? std::string(1, byte) : ReplacementCharacter;
        }
        return text;
    }
    // iconv reads through a non-const pointer but never writes the input.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char chunk[256];
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        text.append(chunk, static_cast<std::size_t>(out - chunk));
        if (result == static_cast<std::size_t>(-1) && error != E2BIG) {
            // EILSEQ, or EINVAL for a lead byte cut off by the end of the text.
            text += ReplacementCharacter;
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return text;
}

} // namespace platform
