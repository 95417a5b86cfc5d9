// A path or argument as one word of a command line that std::system's shell reads as it is,
// whatever it holds: the checkout may lie under a folder named "it's $HOME & (more)".
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// Single quotes keep every character but the single quote itself, which is closed, escaped and
// reopened.
inline std::string ShellWord(std::string_view text)
{
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

} // namespace test_support
