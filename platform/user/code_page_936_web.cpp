// Code page 936 to UTF-8 by the browser's own decoder: the C library's iconv has no table
// for it, and its other tables would only weigh down the page.
#include "platform/user/code_page_936.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// The decoder replaces what starts no character with U+FFFD and carries on, as the
// conversion's callers expect. The UTF-8 comes back in memory the caller frees; null when
// there is no memory for it.
EM_JS(char*, WebDecodeCodePage936, (const char* bytes, int size), {
    const text = new TextDecoder('gbk').decode(HEAPU8.subarray(bytes, bytes + size));
    const length = lengthBytesUTF8(text) + 1;
    const utf8 = _malloc(length);
    if (utf8) {
        stringToUTF8(text, utf8, length);
    }
    return utf8;
});

} // namespace

namespace platform {

std::string FromCodePage936(const std::string& bytes)
{
    char* utf8 = WebDecodeCodePage936(bytes.data(), static_cast<int>(bytes.size()));
    if (utf8 == nullptr) {
        return {};
    }
    std::string text = utf8;
    std::free(utf8);
    return text;
}

} // namespace platform
