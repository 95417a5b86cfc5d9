/*
 * Turns a tool's option table into usage, help and error texts and into values in the tool's
 * variables. The option makers store a pointer to a variable along with the default it holds at
 * that moment, so a tool sets its defaults before it builds the table. ReadToolCommandLine hands
 * argv to ParseToolCommandLine, which pulls items from the platform's reader, looks up each option
 * and writes through its stored pointer. The outcome comes back as an action, a message and an
 * exit code, and only ReadToolCommandLine prints it.
 */
#include "tools/tool_options.h"

#include "platform/startup/command_line.h"
#include "platform/kernel/diagnostics.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace tools {
namespace {

using platform::Quoted;

std::string Spelled(const ToolOption& option)
{
    return "--" + std::string(option.name);
}

std::string Range(const ToolOption& option)
{
    return "a whole number from " + std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
}

// The name comes without its dashes. The first match wins, so a second option of the same name in
// the table would never be reached.
const ToolOption* FindOption(const ToolDescription& tool, std::string_view name)
{
    for (const ToolOption& option : tool.options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// A number option shows as "[--frames N]" and a flag, whose valueName is empty, as just its
// bracketed name.
std::string Usage(const ToolDescription& tool)
{
    std::string usage = "Usage: ";
    usage += tool.program;
    for (const ToolOption& option : tool.options) {
        usage += " [" + Spelled(option);
        if (!option.valueName.empty()) {
            usage += ' ';
            usage += option.valueName;
        }
        usage += ']';
    }
    if (!tool.operandsUsage.empty()) {
        usage += ' ';
        usage += tool.operandsUsage;
    }
    return usage + "\n";
}

std::string HelpText(const ToolDescription& tool)
{
    std::string text = "Usage: ";
    text += tool.program;
    text += " [OPTION]...";
    if (!tool.operandsUsage.empty()) {
        text += ' ';
        text += tool.operandsUsage;
    }
    text += '\n';
    text += tool.purpose;
    text += '\n';
    for (const ToolOption& option : tool.options) {
        std::string left = "      " + Spelled(option);
        if (!option.valueName.empty()) {
            left += '=';
            left += option.valueName;
        }
        std::string right(option.help);
        if (std::holds_alternative<int*>(option.target)) {
            right += ", " + std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
        }
        if (!option.defaultText.empty()) {
            right += " (default: " + option.defaultText + ")";
        }
        // The descriptions line up in one column, wrapped at a word before the 80th; a long
        // option starts its description on a line of its own.
        constexpr std::size_t column = 26;
        // The longest line is 79 characters, which leaves 53 for the description after the column.
        constexpr std::size_t width = 79;
        text += left;
        std::size_t at = left.size();
        // At least two spaces must separate the parts: 24 characters still fit before column 26,
        // while 25 force a new line. Resetting to 0 also keeps the unsigned column - at below from
        // wrapping round.
        if (at + 2 > column) {
            text += '\n';
            at = 0;
        }
        text += std::string(column - at, ' ');
        at = column;
        std::size_t start = 0;
        while (start < right.size()) {
            std::size_t end = right.find(' ', start);
            if (end == std::string::npos) {
                end = right.size();
            }
            const std::size_t word = end - start;
            // The extra 1 is the space before the word. A word that opens a line is placed
            // whatever its length, so an overlong one cannot leave an empty line before it.
            if (at > column && at + 1 + word > width) {
                text += '\n' + std::string(column, ' ');
                at = column;
            } else if (at > column) {
                text += ' ';
                ++at;
            }
            text.append(right, start, word);
            at += word;
            // After the last word end is right.size(), so start passes the end and the loop stops.
            start = end + 1;
        }
        text += '\n';
    }
    text += "  -h, --help              display this help and exit\n\n";
    text += tool.epilogue;
    return text;
}

ToolCommandLine Failure(const ToolDescription& tool, std::string_view reason)
{
    ToolCommandLine result;
    result.action = ToolCommandLine::Action::Fail;
    result.message = std::string(tool.program) + ": " + std::string(reason) + "\n" + Usage(tool) + "Try '" +
                     std::string(tool.program) + " --help' for more information.\n";
    result.exitCode = ToolUsageExitCode;
    return result;
}

ToolCommandLine Help(const ToolDescription& tool)
{
    ToolCommandLine result;
    result.action = ToolCommandLine::Action::ShowHelp;
    result.message = HelpText(tool);
    return result;
}

// The whole text must be the number: no sign, space or suffix, and a value too large for any
// integer is out of range rather than wrapped.
std::optional<std::string> ReadNumber(const ToolOption& option, std::string_view text, int& value)
{
    const std::string range = Range(option);
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    // A minus before digits gets through to the range check, so with a minimum of 1 the text "-5"
    // is called out of range rather than an invalid number. A lone "-" or "+5" is still invalid.
    const bool negative = text.size() > 1 && text[0] == '-' &&
                          text.find_first_not_of("0123456789", 1) == std::string_view::npos;
    if (!digitsOnly && !negative) {
        return "invalid number " + Quoted(text) + " for " + Quoted(Spelled(option)) + ": it takes " + range;
    }
    std::int64_t number = 0;
    // On overflow from_chars leaves number at 0, which may lie inside the range, so the error must
    // be tested as well as the bounds.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || stop != text.data() + text.size() || number < option.minimum ||
        number > option.maximum) {
        return Quoted(text) + " is out of range for " + Quoted(Spelled(option)) + ": it takes " + range;
    }
    // The bounds are ints, so the number fits. On either failure above the target keeps its
    // earlier value.
    value = static_cast<int>(number);
    return std::nullopt;
}

} // namespace

ToolOption NumberOption(std::string_view name, std::string_view valueName, std::string_view help, int& target,
                        int minimum, int maximum)
{
    // Only pointers and views are kept, so the target and the texts must outlive the option; the
    // default alone is copied.
    return ToolOption{name, valueName, help, &target, minimum, maximum, std::to_string(target)};
}

ToolOption TextOption(std::string_view name, std::string_view valueName, std::string_view help,
                      std::string& target, std::string_view shownDefault)
{
    return ToolOption{
        name, valueName, help, &target, 0, 0, std::string(shownDefault.empty() ? target : shownDefault)};
}

ToolOption FlagOption(std::string_view name, std::string_view help, bool& target)
{
    // The empty valueName is what tells the parser that the option takes no value.
    return ToolOption{name, {}, help, &target, 0, 0, {}};
}

// Values are written as they are read, so after a failure or a help request the options and
// operands that came earlier have already changed the tool's variables.
ToolCommandLine ParseToolCommandLine(std::span<const char* const> arguments, const ToolDescription& tool)
{
    using Kind = platform::CommandLineArgument::Kind;
    // Tells the reader whether a name takes a value: true or false for a known option, nothing for
    // an unknown one.
    platform::CommandLineReader reader(arguments, [&tool](std::string_view name) -> std::optional<bool> {
        const ToolOption* const option = FindOption(tool, name);
        return option ? std::optional<bool>(!option->valueName.empty()) : std::nullopt;
    });
    for (platform::CommandLineArgument item; reader.Next(item);) {
        switch (item.kind) {
        case Kind::Operand:
            if (tool.operands == nullptr) {
                return Failure(tool, "unexpected argument " + Quoted(item.text));
            }
            // Tested before adding: with a maximum of 2, the third operand fails. Entries already
            // in the vector count too, and it must not start out longer than the maximum.
            if (tool.operands->size() == tool.maxOperands) {
                return Failure(tool, "extra operand " + Quoted(item.text));
            }
            tool.operands->emplace_back(item.text);
            continue;
        case Kind::Help: return Help(tool);
        case Kind::Wrong: return Failure(tool, item.error);
        // Leaves only the switch, on to the code that stores the value; an operand instead
        // continues with the next argument.
        case Kind::Option: break;
        }

        // Relies on the reader giving Kind::Option only for names the lookup above accepted.
        const ToolOption& option = *FindOption(tool, item.text);
        const std::string_view value = item.value;
        if (bool* const* flag = std::get_if<bool*>(&option.target)) {
            **flag = true;
        } else if (int* const* number = std::get_if<int*>(&option.target)) {
            if (const std::optional<std::string> error = ReadNumber(option, value, **number)) {
                return Failure(tool, *error);
            }
        } else {
            if (value.empty()) {
                return Failure(tool, "option " + Quoted(Spelled(option)) + " requires a " +
                                         std::string(option.valueName) + ", not an empty argument");
            }
            *std::get<std::string*>(option.target) = value;
        }
    }
    return {};
}

std::optional<int> ReadToolCommandLine(int argc, char** argv, const ToolDescription& tool)
{
    // The platform's lines name the program as it was started; started with no name at all (an
    // empty argv), they name the tool rather than begin with ": ".
    if (argc == 0 || argv[0] == nullptr || argv[0][0] == '\0') {
        // Static because the two global pointers go on using its characters after this function
        // returns.
        static std::string name;
        name = tool.program;
        program_invocation_name = name.data();
        program_invocation_short_name = name.data();
    }
    // With argc 0 there is no name to skip, and argc - 1 would be a negative length.
    const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
    const ToolCommandLine commandLine = ParseToolCommandLine(arguments, tool);
    switch (commandLine.action) {
    case ToolCommandLine::Action::Run: return std::nullopt;
    case ToolCommandLine::Action::ShowHelp:
        // A help that cannot be written (standard output closed or full) says so.
        if (std::fputs(commandLine.message.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            // The flush in the condition matters because fputs may only fill the buffer, and a
            // full disk then shows up when it is emptied.
            std::fprintf(stderr, "%s: cannot write the help: %s\n", std::string(tool.program).c_str(),
                         std::strerror(errno));
            return 1;
        }
        return 0;
    case ToolCommandLine::Action::Fail: std::fputs(commandLine.message.c_str(), stderr); break;
    }
    return commandLine.exitCode;
}

} // namespace tools
