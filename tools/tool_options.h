// The headless tools' command lines, read from one table of options per tool. GNU conventions,
// as the program's own command line: long options, `--frames 8` or `--frames=8`, the last of a
// repeated option counts, `-h` or `--help` prints the help. Numbers are whole decimal numbers
// inside the option's range, the whole argument and nothing else. Operands, up to the tool's
// count, are handed on as they are.
// The parser prints nothing, so the caller decides where each text goes.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tools {

// One option, written straight into the tool's own variable as it is read; the value the
// variable holds when the option is made is the default that the help shows.
struct ToolOption {
    std::string_view name;      // without the leading dashes
    std::string_view valueName; // "N", "FILE"; empty for a flag
    std::string_view help;      // what the option does, for --help
    std::variant<int*, std::string*, bool*> target;
    int minimum = 0; // a number's range, both ends included
    int maximum = 0;
    std::string defaultText; // empty for a flag
};

ToolOption NumberOption(std::string_view name, std::string_view valueName, std::string_view help, int& target,
                        int minimum, int maximum);
// A text that may not be empty: a file or a folder. The help shows shownDefault as the default,
// when it is given, rather than the value itself.
ToolOption TextOption(std::string_view name, std::string_view valueName, std::string_view help,
                      std::string& target, std::string_view shownDefault = {});
ToolOption FlagOption(std::string_view name, std::string_view help, bool& target);

struct ToolDescription {
    std::string_view program; // names the tool in every text
    std::string_view purpose; // the help's first lines, ending in a newline
    std::span<const ToolOption> options;
    std::string_view epilogue; // the help's last lines (exit status), ending in a newline
    // The operands the tool takes, as the usage line shows them ("[FOLDER | FIRST SECOND]"), at
    // most maxOperands of them, each added to *operands as it is read; none without a place.
    std::string_view operandsUsage = {};
    std::vector<std::string>* operands = nullptr;
    std::size_t maxOperands = 0;
};

// A wrong command line ends a tool with this code, as GNU tools do.
inline constexpr int ToolUsageExitCode = 2;

struct ToolCommandLine {
    enum class Action { Run, ShowHelp, Fail };
    Action action = Action::Run;
    // The help for standard output, or for Fail the error, the usage line and a pointer to
    // --help for standard error; each line ends in a newline. Empty for Run.
    std::string message;
    int exitCode = 0; // the tool's exit code unless action is Run
};

// arguments are the command line after the tool's name. Arguments are taken in order: the
// first --help or the first wrong argument decides.
ToolCommandLine ParseToolCommandLine(std::span<const char* const> arguments, const ToolDescription& tool);

// For main: parses argv, prints the help on standard output or the error on standard error,
// and returns the exit code to end with; nothing when the tool is to run.
std::optional<int> ReadToolCommandLine(int argc, char** argv, const ToolDescription& tool);

} // namespace tools
