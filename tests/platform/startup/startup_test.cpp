#include "tests/support/scratch_folder.h"
#include "tests/support/shell_word.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ProbeRun {
    int exitCode = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The probe, started from a scratch folder of its own with the arguments as a shell reads them.
// Its WinMain answers 42 when it got the program's module, no previous instance and
// SW_SHOWDEFAULT, on the screen the program links, with standard input, output and error open
// and SIGPIPE ignored; any other code names the first thing that was wrong. It prints the
// folder it runs in, its command line and the screen's options.
class StartupTest : public testing::Test {
protected:
    ProbeRun Probe(const std::string& arguments, const std::string& redirections = "")
    {
        using test_support::ShellWord;
        const std::string command = "cd " + ShellWord(scratch_.Path().string()) + " && " +
                                    ShellWord(STARTUP_PROBE) + " " + arguments + " >" +
                                    ShellWord((scratch_ / "out").string()) + " 2>" +
                                    ShellWord((scratch_ / "err").string()) + " " + redirections;
        const int status = std::system(command.c_str());
        ProbeRun run;
        EXPECT_TRUE(WIFEXITED(status)) << arguments;
        run.exitCode = WEXITSTATUS(status);
        run.output = Contents(scratch_ / "out");
        run.errors = Contents(scratch_ / "err");
        return run;
    }

    std::string RunLine(const std::filesystem::path& folder, const std::string& commandLine, bool windowed,
                        bool vsync)
    {
        return "run " + std::filesystem::canonical(folder).string() + " [" + commandLine +
               "] windowed=" + (windowed ? "1" : "0") + " vsync=" + (vsync ? "1" : "0") + "\n";
    }

    test_support::ScratchFolder scratch_;
};

TEST_F(StartupTest, HandsWinMainItsArgumentsInThePicturesFolderAndMakesItsResultTheExitCode)
{
    std::filesystem::create_directory(scratch_ / "pictures");
    std::ofstream(scratch_ / "a-file") << "a picture, perhaps";
    std::filesystem::create_directory(scratch_ / "--windowed");
    const struct {
        const char* arguments;
        const char* folder; // where the program runs, in the scratch folder
        bool windowed;
        bool vsync;
    } cases[] = {
        {"", ".", false, true},
        {"--windowed .", ".", true, true},
        {"pictures --no-vsync", "pictures", false, false},
        {"--display=1 --windowed pictures", "pictures", true, true},
        // A folder named like an option, after the end of the options.
        {"--no-vsync -- --windowed", "--windowed", false, false},
        // Two files: the program runs where it was started, whatever folder --pictures names.
        {"--pictures=pictures first.jpg pictures/second.png", ".", false, true},
        {"--pictures pictures", "pictures", false, true},
        // One file: the program runs where it was started, to fail in the box on its pictures.
        {"--windowed a-file", ".", true, true},
    };
    for (const auto& c : cases) {
        const ProbeRun run = Probe(c.arguments);
        EXPECT_EQ(run.exitCode, 42) << c.arguments;
        EXPECT_EQ(run.output, RunLine(scratch_ / c.folder, c.arguments, c.windowed, c.vsync)) << c.arguments;
        EXPECT_EQ(run.errors, "") << c.arguments;
    }
}

// A closed standard descriptor is open again (on /dev/null) by the time WinMain runs.
TEST_F(StartupTest, OpensWhateverStandardDescriptorWasClosed)
{
    for (const char* closed : {"<&-", ">&-", "2>&-", ">&- 2>&-", "<&- >&- 2>&-"}) {
        EXPECT_EQ(Probe(". " + std::string(closed)).exitCode, 42) << closed;
    }
}

TEST_F(StartupTest, HelpAndVersionGoToStandardOutputAndNothingRuns)
{
    for (const char* arguments : {"--help", "-h", "--windowed --help missing-folder", "--version"}) {
        const ProbeRun run = Probe(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments;
        EXPECT_EQ(run.errors, "") << arguments;
        EXPECT_EQ(run.output.find("run "), std::string::npos) << arguments << ": " << run.output;
        if (std::string(arguments) == "--version") {
            EXPECT_EQ(run.output.rfind("lumiblend ", 0), 0u) << run.output;
            EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        } else {
            EXPECT_EQ(run.output.rfind("Usage: lumiblend [OPTION]... [FOLDER | FIRST SECOND]\n", 0), 0u)
                << run.output;
        }
    }
}

TEST_F(StartupTest, HelpThatCannotBeWrittenIsAnErrorOfItsOwn)
{
    const ProbeRun run = Probe("--help", ">/dev/full");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("cannot write to standard output: No space left on device\n"),
              std::string::npos)
        << run.errors;
}

// Each ends with exit code 2 and its reason on standard error, before any screen is made.
TEST_F(StartupTest, AWrongCommandLineOrFolderEndsBeforeAnythingRuns)
{
    const struct {
        const char* arguments;
        const char* reason;
    } cases[] = {
        {"--bogus",
         "lumiblend: unrecognized option '--bogus'\nTry 'lumiblend --help' for more information.\n"},
        {"--display", "option '--display' requires an argument"},
        {"missing", "cannot use 'missing' as the pictures' folder: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const ProbeRun run = Probe(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_EQ(run.output, "") << c.arguments;
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << c.arguments << ": " << run.errors;
        EXPECT_EQ(run.errors.back(), '\n') << c.arguments;
    }
}

// The probe, with standard output on a pipe, started with `display` as its --display and the
// given signal ignored (0: none); returns once WinMain has printed its line, so the start-up is
// done. `output`, when given, gets the pipe's end for what the probe says next.
pid_t StartProbeWaiting(int ignoredSignal, const char* display = "--display=9", int* output = nullptr)
{
    int lines[2];
    if (pipe(lines) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(lines[1], STDOUT_FILENO);
        close(lines[0]);
        close(lines[1]);
        if (ignoredSignal != 0) {
            signal(ignoredSignal, SIG_IGN);
        }
        execl(STARTUP_PROBE, STARTUP_PROBE, display, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(lines[1]);
    // The run line alone: the probe says nothing more until it is sent a signal.
    std::string text;
    char byte = 0;
    while (text.find('\n') == std::string::npos && read(lines[0], &byte, 1) == 1) {
        text += byte;
    }
    EXPECT_NE(text.find('\n'), std::string::npos) << text;
    if (output != nullptr) {
        *output = lines[0];
    } else {
        close(lines[0]);
    }
    return child;
}

// On a screen that does not read its events, SIGINT, SIGTERM and a hang-up end the program at
// once, by that signal; one ignored by whoever started the program (nohup, a background job)
// stays ignored.
TEST_F(StartupTest, TerminatingSignalsEndTheProgramUnlessIgnored)
{
    const struct {
        int sent;
        int ignored; // 0: none
    } cases[] = {
        {SIGINT, 0}, {SIGTERM, 0}, {SIGHUP, 0}, {SIGHUP, SIGHUP}, {SIGINT, SIGINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.sent << ", ignored " << c.ignored);
        const pid_t child = StartProbeWaiting(c.ignored);
        ASSERT_GT(child, 0);
        kill(child, c.sent);
        if (c.ignored != 0) {
            usleep(100'000);
            int status = 0;
            EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "an ignored signal ended the program";
            kill(child, SIGTERM);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const int expected = c.ignored != 0 ? SIGTERM : c.sent;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == expected) << "status " << status;
    }
}

// A program that hears a signal as a close request and cannot end is ended by a second signal at
// once, or by the first one left unanswered, with 128 and the signal's number as its exit code:
// the second's where there is one. The first is heard once, the second not at all.
TEST_F(StartupTest, ASecondSignalOrAnUnansweredOneEndsAProgramThatCannotEnd)
{
    const struct {
        int first;
        int second; // 0: none, the first goes unanswered
        int exitCode;
    } cases[] = {
        {SIGTERM, SIGINT, 128 + SIGINT},
        {SIGINT, SIGINT, 128 + SIGINT},
        {SIGHUP, SIGTERM, 128 + SIGTERM},
        {SIGTERM, 0, 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.first << ", then " << c.second);
        int output = -1;
        const pid_t child = StartProbeWaiting(0, "--display=8", &output);
        ASSERT_GT(child, 0);
        kill(child, c.first);
        const std::string heard = "close request\n";
        std::string text;
        char byte = 0;
        while (text.size() < heard.size() && read(output, &byte, 1) == 1) {
            text += byte;
        }
        EXPECT_EQ(text, heard);
        if (c.second != 0) {
            kill(child, c.second);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << "status " << status;
        for (ssize_t got; (got = read(output, &byte, 1)) == 1;) {
            text += byte;
        }
        close(output);
        EXPECT_EQ(text, heard);
    }
}

// Asked for help or the version with standard output closed, the program wrote nothing anyone
// reads: an error, as a full disk is.
TEST_F(StartupTest, HelpOrVersionWithStandardOutputClosedIsAnError)
{
    for (const char* arguments : {"--help", "--version"}) {
        const ProbeRun run = Probe(arguments, ">&-");
        EXPECT_EQ(run.exitCode, 1) << arguments;
        EXPECT_NE(run.errors.find(": cannot write to standard output: Bad file descriptor\n"),
                  std::string::npos)
            << arguments << ": " << run.errors;
    }
}

// Started without a name, its lines still say whose they are.
TEST_F(StartupTest, LinesNameTheProgramWhenItWasStartedWithoutAName)
{
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        const char* const arguments[] = {"", "missing-folder", nullptr};
        execv(STARTUP_PROBE, const_cast<char* const*>(arguments));
        _exit(127);
    }
    close(errors[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(text.rfind("lumiblend: cannot use 'missing-folder'", 0), 0u) << text;
}

} // namespace
