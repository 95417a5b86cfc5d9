// The program's command line on Linux, read by the start-up before WinMain: where the pictures
// are and how the screen shows them. GNU conventions: long options, `--display N` or
// `--display=N`, options and operands in any order, `--` ends the options. The parser prints
// nothing and touches no file, so the caller decides where each text goes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// One argument of a GNU-style command line, as CommandLineReader hands it on.
struct CommandLineArgument {
    enum class Kind { Operand, Help, Option, Wrong };
    Kind kind = Kind::Operand;
    std::string_view text;  // the operand, or the option's name without the leading dashes
    std::string_view value; // the option's value, when it takes one
    std::string error;      // for Wrong: what is wrong, as getopt says it, without a program's name
};

// The GNU conventions shared by the program's command line and the headless tools': long
// options, `--name VALUE` or `--name=VALUE`, `-h` and `--help`, `--` ends the options and a
// lone `-` is an operand. Each caller keeps its own table of options and its own texts.
class CommandLineReader {
public:
    // For a long option other than --help: nothing when there is no such option, else whether
    // it takes a value.
    using TakesValue = std::function<std::optional<bool>(std::string_view name)>;

    CommandLineReader(std::span<const char* const> arguments, TakesValue takesValue);

    // Reads the next argument, with the value of an option that takes one; false at the end.
    bool Next(CommandLineArgument& argument);

private:
    std::span<const char* const> arguments_;
    TakesValue takesValue_;
    std::size_t next_ = 0;
    bool optionsEnded_ = false;
};

// How the picture fills a window of another size: in even blocks of a whole factor with the
// pixels left over blended at block edges, in whole multiples only on black, or filtered.
enum class PictureScale { Sharp, Integer, Smooth };

// What a command line's operands say the program's two pictures are, for the program and the
// headless tools alike: bmp1.bmp and bmp2.bmp in a folder, or two files of the person's own.
struct NamedPictures {
    std::filesystem::path folder = "."; // holds bmp1.bmp and bmp2.bmp; the program runs there
    // FIRST and SECOND, which stand for bmp1.bmp and bmp2.bmp, as given; the program then runs in
    // the folder it was started in.
    std::optional<std::pair<std::string, std::string>> files;
    // With more operands than two: what is wrong, which the start then fails on as on a picture
    // that cannot be loaded, so that a desktop's "Open With" on three files shows the failure box.
    // (One file alone is told apart from a folder only when the folder is entered.)
    std::string wrong;
};

// None: bmp1.bmp and bmp2.bmp in `folder`; one: that folder; two: FIRST and SECOND; more: wrong.
NamedPictures PicturesFromOperands(std::span<const std::string_view> operands, std::filesystem::path folder);

// Makes the pictures the program loads what `named` says: enters its folder, or has the loader
// take its two files for bmp1.bmp and bmp2.bmp, or refuse them with what is wrong (as it does
// when the folder is a file: one picture named). False, as EnterPicturesFolder, when the folder
// cannot be entered for another reason.
bool UseNamedPictures(const NamedPictures& named, std::string& error);

// What the command line asks the program to do when it runs.
struct ProgramOptions {
    NamedPictures pictures;
    bool windowed = false;      // start in a window instead of full-screen
    bool vsync = true;          // false: every flip is taken at once, as fast as it can
    std::optional<int> display; // the monitor full-screen covers, counted from 0
    PictureScale scale = PictureScale::Sharp;
};

// A wrong command line ends the program with this code, as GNU tools do; so does a folder that
// cannot be entered.
inline constexpr int UsageErrorExitCode = 2;

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    ProgramOptions options; // meaningful when action is Run
    // The text to print, ending in a newline: the help or the version for standard output, or
    // for Fail the error and a pointer to --help for standard error. Empty for Run.
    std::string message;
    int exitCode = 0; // the process's exit code unless action is Run
};

// arguments are the command line after the program's name; program names the program in the
// texts, and version is what --version reports. Options are taken in order: the first --help
// or --version, or the first wrong option, decides; the operands are only counted.
CommandLine ParseCommandLine(std::span<const char* const> arguments, std::string_view program,
                             std::string_view version);

// Makes folder the current folder. On failure returns false, leaves the current folder alone
// and sets error to a sentence naming the folder and the reason, without the program's name.
bool EnterPicturesFolder(const std::filesystem::path& folder, std::string& error);

} // namespace platform
