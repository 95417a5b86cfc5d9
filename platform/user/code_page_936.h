// The program's 8-bit texts, in code page 936 (GBK), as UTF-8 for a screen to show. The
// stand-in converts them with the C library's iconv (code_page_936.cpp); in a web page, whose
// C library has no such table, with the browser's decoder (code_page_936_web.cpp).
#pragma once

#include <string>

namespace platform {

// A byte that starts no character of the code page becomes U+FFFD, and the rest still
// converts: a broken text gives a readable box, never a crash.
std::string FromCodePage936(const std::string& bytes);

} // namespace platform
