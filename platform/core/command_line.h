// The program's command line on Linux, read by the start-up before WinMain: where the pictures
// are and how the screen shows them. GNU conventions: long options, `--display N` or
// `--display=N`, options and the folder in any order, `--` ends the options. The parser prints
// nothing and touches no file, so the caller decides where each text goes.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// What the command line asks the program to do when it runs.
struct ProgramOptions {
    std::filesystem::path folder = "."; // holds bmp1.bmp and bmp2.bmp; the program runs there
    bool windowed = false;              // start in a window instead of full-screen
    bool vsync = true;                  // false: every flip is taken at once, as fast as it can
    std::optional<int> display;         // the monitor full-screen covers, counted from 0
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
// or --version, or the first wrong option, decides; the folder is checked for count only.
CommandLine ParseCommandLine(std::span<const char* const> arguments, std::string_view program,
                             std::string_view version);

// Makes folder the current folder. On failure returns false, leaves the current folder alone
// and sets error to a sentence naming the folder and the reason, without the program's name.
bool EnterPicturesFolder(const std::filesystem::path& folder, std::string& error);

} // namespace platform
