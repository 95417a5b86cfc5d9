#include "platform/kernel/diagnostics.h"

#include <algorithm>
#include <cerrno> // program_invocation_short_name
#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>

namespace platform {

namespace {

// The lines not yet taken, as many as any take asks for; a program that never shows a box
// keeps no more than these. Lines may come from a screenshot's thread as well as the main one.
constexpr std::size_t RecentProblemsKept = 8;
std::mutex recentLock;
std::deque<std::string> recentProblems;

// The length of the UTF-8 sequence of a printable character starting at text[at], or 0 where
// the bytes there are a control character, a C1 control or not UTF-8 at all.
std::size_t PrintableLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x20 || lead == 0x7f)
        return 0;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    const bool c1Control = code >= 0x80 && code <= 0x9f;
    if (overlong || surrogate || c1Control || code > 0x10ffff)
        return 0;
    return length;
}

bool AllPrintable(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = PrintableLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

} // namespace

void ReportProblem(const std::string& text)
{
    // One write for the whole line, so lines from elsewhere cannot land inside it.
    std::string line = std::string(program_invocation_short_name) + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    line.pop_back();
    const std::lock_guard lock(recentLock);
    if (recentProblems.size() == RecentProblemsKept) {
        recentProblems.pop_front();
    }
    recentProblems.push_back(std::move(line));
}

std::vector<std::string> TakeRecentProblems(std::size_t count)
{
    const std::lock_guard lock(recentLock);
    const std::size_t taken = std::min(count, recentProblems.size());
    std::vector<std::string> lines(recentProblems.end() - static_cast<std::ptrdiff_t>(taken),
                                   recentProblems.end());
    recentProblems.clear();
    return lines;
}

std::string PlainOrQuoted(std::string_view text)
{
    return AllPrintable(text) ? std::string(text) : Quoted(text);
}

std::string Quoted(std::string_view text)
{
    std::string quoted;
    if (AllPrintable(text)) {
        quoted = "'";
        for (char c : text) {
            if (c == '\'')
                quoted += "'\\''";
            else
                quoted += c;
        }
        return quoted + "'";
    }
    quoted = "$'";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = PrintableLength(text, at);
        if (length > 0) {
            const std::string_view character = text.substr(at, length);
            if (character == "'" || character == "\\")
                quoted += '\\';
            quoted += character;
            at += length;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[at++]);
        switch (c) {
        case '\a': quoted += "\\a"; break;
        case '\b': quoted += "\\b"; break;
        case '\t': quoted += "\\t"; break;
        case '\n': quoted += "\\n"; break;
        case '\v': quoted += "\\v"; break;
        case '\f': quoted += "\\f"; break;
        case '\r': quoted += "\\r"; break;
        default: {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            quoted += octal;
        }
        }
    }
    return quoted + "'";
}

} // namespace platform
