/*
 * Turns the arguments into a CommandLine value, then points the program at the pictures it names.
 * CommandLineReader hands out one operand, option or error at a time; ParseCommandLine loops over
 * it, looks options up in a static table, and either returns early with a text and an exit code or
 * gathers settings. Operands are collected until the loop ends and then become a NamedPictures.
 * UseNamedPictures works on that result as a separate step, since it changes what the process
 * does: it hands files or a refusal to the loader, or changes the current folder.
 */
#include "platform/startup/command_line.h"

#include "platform/kernel/diagnostics.h"
#include "platform/user/load_image.h"

#include <charconv>
#include <cstddef>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

enum class OptionId { Version, Windowed, NoVsync, Display, Scale, Pictures };

struct LongOption {
    std::string_view name; // without the leading dashes
    OptionId id;
    bool takesArgument;
};

// One row feeds both the reader's question whether a value follows and the switch in
// ParseCommandLine, so a new row needs a case there and a line in HelpText. "help" has no row
// because the reader recognizes it before asking.
constexpr LongOption LongOptions[] = {
    {"version", OptionId::Version, false},  {"windowed", OptionId::Windowed, false},
    {"no-vsync", OptionId::NoVsync, false}, {"display", OptionId::Display, true},
    {"scale", OptionId::Scale, true},       {"pictures", OptionId::Pictures, true},
};

struct ScaleName {
    std::string_view name;
    PictureScale scale;
};

// These spellings are repeated by hand in HelpText and in the error for a bad --scale, so a new
// mode has to be added there too.
constexpr ScaleName ScaleNames[] = {
    {"sharp", PictureScale::Sharp},
    {"integer", PictureScale::Integer},
    {"smooth", PictureScale::Smooth},
};

// Names match whole and case-sensitively: "windowed" is found, "window" gives null. The pointer
// leads into the static table, so it stays valid for the whole run.
const LongOption* FindLongOption(std::string_view name)
{
    for (const LongOption& option : LongOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

std::string HelpText(std::string_view program)
{
    std::string text = "Usage: ";
    text += program;
    text += " [OPTION]... [FOLDER | FIRST SECOND]\n"
            "Cross-fade between two pictures, full-screen at 640x480, with the frame rate in\n"
            "red: the files FIRST and SECOND, or bmp1.bmp and bmp2.bmp in FOLDER (the\n"
            "current folder by default). A picture is a BMP, PNG, JPEG, WebP or GIF file,\n"
            "whatever its name; it is scaled to 640x480.\n"
            "\n"
            "      --pictures=FOLDER\n"
            "                      take bmp1.bmp and bmp2.bmp from FOLDER when no operand\n"
            "                        names the pictures\n"
            "      --windowed      start in a window instead of full-screen\n"
            "      --display=N     cover monitor N when full-screen; 0 is the first one\n"
            "                        (default: the one with the pointer, else the primary)\n"
            "      --no-vsync      present each frame at once instead of at the display's\n"
            "                        refresh, so the frame rate measures how fast frames\n"
            "                        are composed and presented\n"
            "      --scale=MODE    how the picture fills the screen or the window:\n"
            "                        'sharp' (the default) in even blocks of pixels, the\n"
            "                        pixels left over blended at block edges; 'integer' in\n"
            "                        whole multiples only, on black; 'smooth' filtered\n"
            "  -h, --help          display this help and exit\n"
            "      --version       output version information and exit\n"
            "\n"
            "Controls:\n"
            "  Esc                 end the program\n"
            "  Alt+Enter, F11      switch between a window and full-screen\n"
            "  PrintScreen, F12    save the picture shown as a PNG in the pictures folder\n"
            "                        (XDG_PICTURES_DIR), else in ~/Pictures or ~\n"
            "The fade pauses while another window has the focus.\n"
            "\n"
            "Exit status:\n"
            " 0  if OK,\n"
            " 1  if the program could not start (no display, no monitor N, a picture\n"
            "      missing or unreadable, or one or more than two pictures named),\n"
            " 2  if the command line is wrong or FOLDER cannot be entered.\n";
    return text;
}

// Starts from a fresh CommandLine, so settings read before the deciding argument are dropped:
// after `--windowed --help` the options are back at their defaults.
CommandLine Finished(CommandLine::Action action, std::string message, int exitCode)
{
    CommandLine result;
    result.action = action;
    result.message = std::move(message);
    result.exitCode = exitCode;
    return result;
}

// The reason comes without the program's name or a final newline, as both are added here.
CommandLine Failure(std::string_view program, std::string_view reason)
{
    std::string message(program);
    message += ": ";
    message += reason;
    message += "\nTry '";
    message += program;
    message += " --help' for more information.\n";
    return Finished(CommandLine::Action::Fail, std::move(message), UsageErrorExitCode);
}

// A whole decimal number from 0 up, nothing before or after it; one too large for an int is
// refused rather than wrapped.
std::optional<int> ParseMonitorNumber(std::string_view text)
{
    int value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Each test refuses a different input: "" and 99999999999 set the error, "2x" stops before the
    // end, and "-1" parses well but is negative.
    if (error != std::errc{} || stop != end || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<PictureScale> ParseScale(std::string_view text)
{
    for (const ScaleName& name : ScaleNames) {
        if (name.name == text) {
            return name.scale;
        }
    }
    return std::nullopt;
}

} // namespace

// Only views are kept, and the items handed out point into the same strings, so the arguments must
// outlive both the reader and its items.
CommandLineReader::CommandLineReader(std::span<const char* const> arguments, TakesValue takesValue)
    : arguments_(arguments), takesValue_(std::move(takesValue))
{}

// True also for a Wrong item, so the caller decides whether to stop at an error. After false the
// item holds nothing to use.
bool CommandLineReader::Next(CommandLineArgument& item)
{
    using Kind = CommandLineArgument::Kind;
    while (next_ < arguments_.size()) {
        const std::string_view argument = arguments_[next_++];
        // The caller passes the same item each time; without this reset an earlier option's value
        // would show up in the next one.
        item = CommandLineArgument{};
        const auto wrong = [&item](std::string error) {
            item.kind = Kind::Wrong;
            item.error = std::move(error);
            return true;
        };
        // A lone "-" is a name, as in every GNU tool.
        if (optionsEnded_ || argument == "-" || !argument.starts_with('-')) {
            // An empty argument arrives here too, having no leading dash, and counts as an
            // operand.
            item.kind = Kind::Operand;
            item.text = argument;
            return true;
        }
        if (argument == "--") {
            // Set once and never cleared, so in `-- --windowed --` the last two are operands.
            optionsEnded_ = true;
            continue;
        }
        if (!argument.starts_with("--")) {
            // -h is the one short option and takes no argument, so in a group like "-hx" it
            // is taken first, as getopt would.
            if (argument[1] == 'h') {
                item.kind = Kind::Help;
                return true;
            }
            return wrong("invalid option -- " + Quoted(argument.substr(1, 1)));
        }

        const std::size_t equals = argument.find('=');
        // For `--display=2` the sign is at index 9, so 7 characters from index 2 give "display".
        // Without a sign, npos as the count takes the rest.
        const std::string_view name =
            argument.substr(2, equals == std::string_view::npos ? equals : equals - 2);
        const bool help = name == "help";
        // Three answers in one: empty for an unknown option, false for one without a value, true
        // for one with.
        const std::optional<bool> takesValue = help ? std::optional<bool>(false) : takesValue_(name);
        if (!takesValue) {
            return wrong("unrecognized option " + Quoted(argument));
        }
        const std::string spelled = "--" + std::string(name);
        // Set before the value is checked; `wrong` overwrites it, so `--help=x` is an error and
        // not a request for help.
        item.kind = help ? Kind::Help : Kind::Option;
        item.text = name;
        if (!*takesValue) {
            if (equals != std::string_view::npos) {
                return wrong("option " + Quoted(spelled) + " doesn't allow an argument");
            }
        } else if (equals != std::string_view::npos) {
            // The first sign splits, so `--pictures=a=b` gives "a=b". Nothing after it gives an
            // empty value, which still counts as given.
            item.value = argument.substr(equals + 1);
        } else if (next_ < arguments_.size()) {
            // The next argument is taken whatever it looks like: in `--display --windowed` the
            // value is "--windowed", which ParseMonitorNumber then refuses.
            item.value = arguments_[next_++];
        } else {
            return wrong("option " + Quoted(spelled) + " requires an argument");
        }
        return true;
    }
    return false;
}

CommandLine ParseCommandLine(std::span<const char* const> arguments, std::string_view program,
                             std::string_view version)
{
    using Kind = CommandLineArgument::Kind;
    CommandLine result;
    std::vector<std::string_view> operands;
    // Kept apart from the operands because a single operand wins over --pictures, whichever comes
    // first.
    std::filesystem::path folder = ".";
    CommandLineReader reader(arguments, [](std::string_view name) -> std::optional<bool> {
        const LongOption* const option = FindLongOption(name);
        return option ? std::optional<bool>(option->takesArgument) : std::nullopt;
    });
    for (CommandLineArgument item; reader.Next(item);) {
        switch (item.kind) {
        // `continue` moves on to the next argument, while the `break` for an option leaves only
        // this switch and reaches the one below.
        case Kind::Operand: operands.push_back(item.text); continue;
        case Kind::Help: return Finished(CommandLine::Action::ShowHelp, HelpText(program), 0);
        case Kind::Wrong: return Failure(program, item.error);
        case Kind::Option: break;
        }

        const std::string_view value = item.value;
        // Never null here: the reader reports an Option only for a name the lambda above found in
        // the same table.
        switch (FindLongOption(item.text)->id) {
        case OptionId::Version:
            return Finished(CommandLine::Action::ShowVersion,
                            std::string(program) + " " + std::string(version) + "\n", 0);
        // A repeated option simply overwrites, so the last `--display` or `--scale` counts.
        case OptionId::Windowed: result.options.windowed = true; break;
        case OptionId::NoVsync: result.options.vsync = false; break;
        case OptionId::Display:
            result.options.display = ParseMonitorNumber(value);
            if (!result.options.display) {
                return Failure(program, "invalid monitor number " + Quoted(value) + " for " +
                                            Quoted("--" + std::string(item.text)));
            }
            break;
        case OptionId::Scale: {
            const std::optional<PictureScale> scale = ParseScale(value);
            if (!scale) {
                return Failure(program, "invalid scaling " + Quoted(value) + " for " +
                                            Quoted("--" + std::string(item.text)) +
                                            " (sharp, integer or smooth)");
            }
            result.options.scale = *scale;
            break;
        }
        case OptionId::Pictures: folder = value; break;
        }
    }

    // Read only now, so that a --help after the operands still answers.
    result.options.pictures = PicturesFromOperands(operands, std::move(folder));
    return result;
}

namespace {

// Why pictures named `count` at a time name no two.
std::string WrongCount(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " picture" : " pictures") +
           " named: the program shows two (FIRST SECOND), or bmp1.bmp and bmp2.bmp in one FOLDER";
}

} // namespace

NamedPictures PicturesFromOperands(std::span<const std::string_view> operands, std::filesystem::path folder)
{
    NamedPictures named;
    named.folder = std::move(folder);
    switch (operands.size()) {
    case 0: break;
    case 1: named.folder = operands[0]; break;
    // Copies the views into strings, so the result no longer depends on the arguments.
    case 2: named.files.emplace(operands[0], operands[1]); break;
    default: named.wrong = WrongCount(operands.size()); break;
    }
    return named;
}

bool UseNamedPictures(const NamedPictures& named, std::string& error)
{
    // A refusal returns true: the start goes on and the loader is left to fail with this text.
    // `error` matters only when the result is false.
    if (!named.wrong.empty()) {
        RefusePictureFiles(named.wrong);
        return true;
    }
    // Returns before any change of folder, so relative file names keep the meaning they had where
    // the program was started.
    if (named.files) {
        NamePictureFiles(named.files->first, named.files->second);
        return true;
    }
    // A single operand is tried as a folder first. If it is a file, this fails and fills `error`,
    // even though the result below is then true.
    if (EnterPicturesFolder(named.folder, error)) {
        return true;
    }
    // One picture alone, as a desktop hands the program a single file opened with it, fails the
    // start as any other count but two does, so that it is told in the box.
    std::error_code failure;
    // The failed change left the current folder alone, so a relative path still resolves as
    // before. A path that cannot be examined counts as no file and keeps the folder's error.
    if (std::filesystem::is_regular_file(named.folder, failure)) {
        RefusePictureFiles(WrongCount(1));
        return true;
    }
    return false;
}

bool EnterPicturesFolder(const std::filesystem::path& folder, std::string& error)
{
    std::error_code failure;
    // Changes the folder for the whole process, so relative paths opened later resolve there.
    // Passing `failure` makes an error come back as a code instead of an exception.
    std::filesystem::current_path(folder, failure);
    if (failure) {
        error = "cannot use " + Quoted(folder.native()) + " as the pictures' folder: " + failure.message();
        return false;
    }
    return true;
}

} // namespace platform
