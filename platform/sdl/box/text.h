// The failure box's text as characters and lines: UTF-8 decoded, and wrapped to the width the
// box gives it. Measuring is left to the caller, so wrapping is the same for every font.
//
// Dependencies: none.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The code points of a UTF-8 text. Each byte that starts no valid sequence (a stray
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a sequence cut
// short) becomes one U+FFFD, and decoding goes on after it: a broken text still shows.
std::u32string DecodeUtf8(std::string_view text);

// Whether a character draws anything: control characters (C0, DEL and C1) do not.
bool IsDrawn(char32_t character);

// The width of one line of characters, in pixels, as it will be drawn.
using MeasureLine = std::function<int(std::u32string_view)>;

// Lines of at most `maxWidth` pixels. Line feeds (also CR LF and a lone CR) end a line; a tab
// is a space; other control characters are left out. Lines break after spaces, which are not
// kept at either end of a line, and between characters of the scripts written without spaces
// (Chinese, Japanese, Korean, full-width forms), but never before closing punctuation such as
// "！" or "，" nor after opening punctuation such as "（". A word wider than the line is broken
// between its characters.
std::vector<std::u32string> WrapText(std::u32string_view text, int maxWidth, const MeasureLine& measure);

// At most `maxLines` lines: when some are left out, the last one kept ends in `ellipsis`,
// shortened until it fits `maxWidth`.
void LimitLines(std::vector<std::u32string>& lines, int maxLines, int maxWidth, std::u32string_view ellipsis,
                const MeasureLine& measure);

} // namespace platform
