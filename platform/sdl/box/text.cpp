/*
 * Turns UTF-8 bytes into lines that fit a pixel width, keeping no state between calls. DecodeUtf8
 * yields the code points WrapText takes; WrapText drops what is not drawn and hands each paragraph
 * to WrapParagraph, which asks BreakAllowed where a line may end and the caller's measure how much
 * fits. LimitLines then works in place on lines already wrapped.
 */
#include "platform/sdl/box/text.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Scripts written without spaces between words, and the full-width forms that go with them.
bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool IsClosing(char32_t c)
{
    static constexpr std::u32string_view closing =
        U"!),.:;?]}、。〉》」』】〕〗〙〛！％），．：；？］｝｡｣､ーぁぃぅぇぉっゃゅょァィゥェォッャュョ…‥";
    return closing.find(c) != std::u32string_view::npos;
}

bool IsOpening(char32_t c)
{
    static constexpr std::u32string_view opening = U"([{〈《「『【〔〖〘〚（［｛｢";
    return opening.find(c) != std::u32string_view::npos;
}

bool BreakAllowed(char32_t before, char32_t after)
{
    if (after == U' ') {
        return false; // spaces stay with the word before them
    }
    // Tested before the punctuation rule, so a closing mark that follows a space may still begin a
    // line.
    if (before == U' ') {
        return true;
    }
    if (IsClosing(after) || IsOpening(before)) {
        return false;
    }
    return IsWide(before) || IsWide(after);
}

std::u32string_view TrimLeft(std::u32string_view text)
{
    const std::size_t start = text.find_first_not_of(U' ');
    return start == std::u32string_view::npos ? std::u32string_view() : text.substr(start);
}

std::u32string_view TrimRight(std::u32string_view text)
{
    const std::size_t end = text.find_last_not_of(U' ');
    return end == std::u32string_view::npos ? std::u32string_view() : text.substr(0, end + 1);
}

// The greedy fill of one paragraph (no line feeds in it) into `lines`.
void WrapParagraph(std::u32string_view paragraph, int maxWidth, const MeasureLine& measure,
                   std::vector<std::u32string>& lines)
{
    const std::size_t before = lines.size();
    std::u32string line;
    // Trailing spaces are not counted, as they are cut before a line is stored. A blank text fits
    // whatever the width, which also ends the splitting loop below once a word is used up.
    auto fits = [&](std::u32string_view text) {
        return TrimRight(text).empty() || measure(TrimRight(text)) <= maxWidth;
    };
    std::size_t start = 0;
    while (start < paragraph.size()) {
        // A segment has at least one character and runs up to the next allowed break, so the outer
        // loop always advances.
        std::size_t end = start + 1;
        while (end < paragraph.size() && !BreakAllowed(paragraph[end - 1], paragraph[end])) {
            ++end;
        }
        std::u32string_view segment = paragraph.substr(start, end - start);
        start = end;
        // The joined line is measured whole, because widths measured apart need not add up to it.
        if (fits(line + std::u32string(segment))) {
            line += segment;
            continue;
        }
        if (!TrimRight(line).empty()) {
            lines.emplace_back(TrimRight(line));
        }
        line.clear();
        segment = TrimLeft(segment);
        // A word too wide for any line goes in pieces, each as long as fits (one character
        // at least, so that even a box narrower than a character makes progress).
        while (!fits(segment)) {
            // With characters 10 pixels wide and a maxWidth of 35, a ten-letter word gives three
            // lines of three letters, and the last letter stays in `line` for later segments to
            // join.
            std::size_t count = 1;
            while (count < segment.size() && fits(segment.substr(0, count + 1))) {
                ++count;
            }
            lines.emplace_back(segment.substr(0, count));
            segment = TrimLeft(segment.substr(count));
        }
        line = segment;
    }
    // A blank paragraph adds one empty line, which keeps the gaps between paragraphs.
    if (!TrimRight(line).empty() || lines.size() == before) {
        lines.emplace_back(TrimRight(TrimLeft(line)));
    }
}

} // namespace

std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string decoded;
    decoded.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Stays 0 for a byte that cannot lead a sequence (0x80 to 0xC1, 0xF5 and up), which makes
        // it invalid below.
        std::size_t length = 0;
        char32_t value = 0;
        char32_t least = 0; // the smallest value that needs this length; below it, overlong
        if (lead < 0x80) {
            decoded += lead;
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, value = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, value = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, value = lead & 0x07, least = 0x10000;
        }
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            valid = IsContinuation(byte);
            // Six bits per continuation byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
            value = value << 6 | (byte & 0x3F);
        }
        valid = valid && value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        if (valid) {
            decoded += value;
            i += length;
        } else {
            decoded += Replacement;
            // Only one byte is skipped, so a good character after a cut sequence survives: E2 82
            // 41 gives two replacements and an A.
            ++i;
        }
    }
    return decoded;
}

bool IsDrawn(char32_t character)
{
    return character >= 0x20 && character != 0x7F && !(character >= 0x80 && character < 0xA0);
}

std::vector<std::u32string> WrapText(std::u32string_view text, int maxWidth, const MeasureLine& measure)
{
    std::vector<std::u32string> lines;
    std::u32string paragraph;
    // One step past the end acts as a line feed, so the last paragraph is flushed too and an empty
    // text yields one empty line.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char32_t c = i < text.size() ? text[i] : U'\n';
        if (c == U'\r' || c == U'\n') {
            WrapParagraph(paragraph, maxWidth, measure, lines);
            paragraph.clear();
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
                ++i;
            }
        } else if (c == U'\t') {
            paragraph += U' ';
        } else if (IsDrawn(c)) {
            paragraph += c;
        }
    }
    // A text that ends in a line feed has no empty last line.
    while (lines.size() > 1 && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

void LimitLines(std::vector<std::u32string>& lines, int maxLines, int maxWidth, std::u32string_view ellipsis,
                const MeasureLine& measure)
{
    // At least one line is kept, so back() below has an element.
    const std::size_t keep = static_cast<std::size_t>(std::max(maxLines, 1));
    if (lines.size() <= keep) {
        return;
    }
    lines.resize(keep);
    std::u32string last = lines.back();
    // Stops when nothing is left too, so the ellipsis stands alone even where it is itself wider
    // than maxWidth.
    while (!last.empty() && measure(std::u32string(TrimRight(last)) + std::u32string(ellipsis)) > maxWidth) {
        last.pop_back();
    }
    lines.back() = std::u32string(TrimRight(last)) + std::u32string(ellipsis);
}

} // namespace platform
