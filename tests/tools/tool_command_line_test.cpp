// The headless tools as a user or a script meets them: what a wrong command line says and the
// exit code it ends with, --help, and what is left on disk when the output cannot be written.
#include "tests/support/scratch_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Forks and executes the two headless tools, then compares exit codes, captured text and folder
// listings with exact expectations. RunTool joins two halves: Start launches the child with its
// output redirected into a scratch folder, and Finish waits for it and reads that output back. The
// SIGTERM test calls Start alone, because it has to act while the child is still running. Captured
// output goes to a different folder from the one a tool writes its results to, so listings of the
// results show only what the tool itself left there.
const char* const Recorder = LUMIBLEND_RECORDER;
const char* const Frames = LUMIBLEND_FRAMES;
const char* const Samples = LUMIBLEND_SAMPLES;

// The default exitCode also stands when the fork or the wait failed. Start adds two codes of its
// own: 126 when the redirection failed and 127 when the tool could not be executed.
struct ToolRun {
    int exitCode = -1; // -1 when a signal ended the tool
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// cannot tell the two apart.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Starts the tool with its standard output and error in files of the scratch folder. With a
// size limit, a write past it fails with EFBIG, as a full disk fails one.
pid_t Start(const test_support::ScratchFolder& scratch, const char* tool,
            const std::vector<std::string>& arguments, std::optional<rlim_t> fileSizeLimit = std::nullopt)
{
    const std::string out = (scratch / "stdout").string();
    const std::string err = (scratch / "stderr").string();
    // execv takes pointers to non-const char but does not change the strings, hence the casts. The
    // pointers borrow from `tool` and `arguments`, which outlive the call, and the array is built
    // before the fork so that the child has nothing to allocate.
    std::vector<char*> argv{const_cast<char*>(tool)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // On failure the -1 goes back to the caller: Finish reports it as exit code -1, and the
    // SIGTERM test asserts on it.
    const pid_t child = fork();
    if (child == 0) {
        const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit rather than exit, so that the child neither flushes stdio buffers copied from the
        // test process nor runs its exit handlers.
        if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0) {
            _exit(126);
        }
        // Fixes the mode of new files whatever mask the test process has: 0666 without 022 is
        // 0644, the mode the test of frame-00.ppm expects.
        umask(022);
        // An ignored signal stays ignored across execv, so a test run started with SIGINT or
        // SIGTERM ignored would pass that on. The SIGTERM test needs the default action at the
        // tool's start.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        // Set in the child, so the test process keeps its own limit. Soft and hard limits are
        // equal, and the limit covers the redirected output files as well.
        if (fileSizeLimit) {
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            // By default SIGXFSZ would kill the tool at the limit. Ignored, which execv preserves,
            // it lets the write return an error that the tool can report.
            signal(SIGXFSZ, SIG_IGN);
        }
        execv(tool, argv.data());
        // Reached only when execv fails, since on success it does not return.
        _exit(127);
    }
    return child;
}

// Call it once for each Start, with the same folder. It blocks until the child ends, so the two
// files are complete when they are read, and it then removes them.
ToolRun Finish(const test_support::ScratchFolder& scratch, pid_t child)
{
    ToolRun run;
    int status = 0;
    // The check on `child` matters: waitpid with -1, the result of a failed fork, would wait for
    // any child. A child ended by a signal fails WIFEXITED and keeps -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    run.out = ReadAll(scratch / "stdout");
    run.err = ReadAll(scratch / "stderr");
    fs::remove(scratch / "stdout");
    fs::remove(scratch / "stderr");
    return run;
}

// The scratch folder here is private to the run and goes once the result is built. The child
// inherits the current directory, so a relative path in a tool resolves in the test's
// ScratchCurrentFolder where it has one.
ToolRun RunTool(const char* tool, const std::vector<std::string>& arguments,
                std::optional<rlim_t> fileSizeLimit = std::nullopt)
{
    const test_support::ScratchFolder scratch;
    return Finish(scratch, Start(scratch, tool, arguments, fileSizeLimit));
}

// Names only, without descending into subfolders. Sorted because directory iteration has no
// defined order and the tests compare whole lists. Throws when the folder cannot be opened.
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The last component of the path, which the tests expect at the head of the error and usage lines:
// "/build/bin/tool" gives "tool".
std::string Name(const char* tool)
{
    return fs::path(tool).filename().string();
}

// One refused command line. The error is compared with the whole first line, so a change of
// wording in a tool has to be matched here.
struct WrongCommandLine {
    const char* tool;
    std::vector<std::string> arguments;
    std::string error; // the first line on standard error, after "TOOL: "
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. The quotes make arguments such as ' 4' and '' visible in a failure.
void PrintTo(const WrongCommandLine& c, std::ostream* os)
{
    *os << Name(c.tool);
    for (const std::string& argument : c.arguments) {
        *os << " '" << argument << "'";
    }
}

class ToolCommandLine : public testing::TestWithParam<WrongCommandLine> {};

// Each is refused before the program runs: nothing is written, and the error names the option,
// the value and the range, above the usage and a pointer to --help.
TEST_P(ToolCommandLine, RefusesWithTheReasonTheUsageAndExitCode2)
{
    const WrongCommandLine& c = GetParam();
    // Made current so that a file written under a relative default name would land here and show
    // in the listing at the end.
    const test_support::ScratchCurrentFolder scratch;
    const ToolRun run = RunTool(c.tool, c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    const std::string name = Name(c.tool);
    // Only the first line is compared. Without a newline find gives npos, and substr then takes
    // the whole text.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), name + ": " + c.error);
    // The leading newline requires the usage to start a line of its own after the error.
    EXPECT_NE(run.err.find("\nUsage: " + name + " [--"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try '" + name + " --help' for more information.\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(Listing(scratch.Path()), std::vector<std::string>{});
}

// Two refusals are told apart. Text that is a whole number, even one too long for any integer
// type, is out of range; anything else is invalid. A minus sign belongs to a number, so '-4' is
// out of range, while '+4', a lone '-' and surrounding spaces are invalid. Both limits are probed
// just outside: 0 and 513 for 1 to 512. 214748365 hundredths times 10 is 2147483650 milliseconds,
// just past the largest 32-bit int, 2147483647.
INSTANTIATE_TEST_SUITE_P(
    BadNumbers, ToolCommandLine,
    testing::Values(
        // Once taken modulo 2^32 (one frame), cut at the first letter, or wrapped in a GIF's
        // 16-bit delay or in an int of milliseconds.
        WrongCommandLine{
            Recorder,
            {"--frames", "4294967297"},
            "'4294967297' is out of range for '--frames': it takes a whole number from 1 to 512"},
        WrongCommandLine{Recorder,
                         {"--frames", "12abc"},
                         "invalid number '12abc' for '--frames': it takes a whole number from 1 to 512"},
        WrongCommandLine{Recorder,
                         {"--delay", "65536"},
                         "'65536' is out of range for '--delay': it takes a whole number from 1 to 65535"},
        WrongCommandLine{
            Recorder,
            {"--delay=214748365"},
            "'214748365' is out of range for '--delay': it takes a whole number from 1 to 65535"},
        WrongCommandLine{
            Recorder,
            {"--delay", "99999999999999999999999"},
            "'99999999999999999999999' is out of range for '--delay': it takes a whole number from 1 "
            "to 65535"},
        WrongCommandLine{Recorder,
                         {"--frames", "0"},
                         "'0' is out of range for '--frames': it takes a whole number from 1 to 512"},
        WrongCommandLine{Recorder,
                         {"--frames", "513"},
                         "'513' is out of range for '--frames': it takes a whole number from 1 to 512"},
        WrongCommandLine{Recorder,
                         {"--delay", "-4"},
                         "'-4' is out of range for '--delay': it takes a whole number from 1 to 65535"},
        WrongCommandLine{Recorder,
                         {"--delay", "0"},
                         "'0' is out of range for '--delay': it takes a whole number from 1 to 65535"},
        WrongCommandLine{Recorder,
                         {"--delay", "+4"},
                         "invalid number '+4' for '--delay': it takes a whole number from 1 to 65535"},
        WrongCommandLine{Recorder,
                         {"--delay", " 4"},
                         "invalid number ' 4' for '--delay': it takes a whole number from 1 to 65535"},
        WrongCommandLine{Recorder,
                         {"--delay", "4 "},
                         "invalid number '4 ' for '--delay': it takes a whole number from 1 to 65535"},
        WrongCommandLine{Recorder,
                         {"--delay", "0x10"},
                         "invalid number '0x10' for '--delay': it takes a whole number from 1 to 65535"},
        WrongCommandLine{Recorder,
                         {"--delay", "4.5"},
                         "invalid number '4.5' for '--delay': it takes a whole number from 1 to 65535"},
        WrongCommandLine{Recorder,
                         {"--frames="},
                         "invalid number '' for '--frames': it takes a whole number from 1 to 512"},
        WrongCommandLine{Frames,
                         {"--count", "1001"},
                         "'1001' is out of range for '--count': it takes a whole number from 1 to 1000"},
        WrongCommandLine{Frames,
                         {"--count=32k"},
                         "invalid number '32k' for '--count': it takes a whole number from 1 to 1000"},
        WrongCommandLine{Frames,
                         {"--count", "-"},
                         "invalid number '-' for '--count': it takes a whole number from 1 to 1000"}));

// '--frame' checks that an abbreviation is refused, although getopt_long by itself would accept an
// unambiguous one. After '--' everything is an operand, so 'frames' is reported as an unexpected
// argument and not as an option.
INSTANTIATE_TEST_SUITE_P(
    WrongOptions, ToolCommandLine,
    testing::Values(
        WrongCommandLine{Recorder, {"--bogus"}, "unrecognized option '--bogus'"},
        WrongCommandLine{Recorder, {"--frame", "5"}, "unrecognized option '--frame'"},
        // Each tool takes its own options only.
        WrongCommandLine{Frames, {"--frames", "5"}, "unrecognized option '--frames'"},
        WrongCommandLine{Recorder, {"--count", "5"}, "unrecognized option '--count'"},
        WrongCommandLine{Recorder, {"-x"}, "invalid option -- 'x'"},
        WrongCommandLine{Recorder, {"out.gif"}, "unexpected argument 'out.gif'"},
        WrongCommandLine{Frames, {"--", "frames"}, "unexpected argument 'frames'"},
        WrongCommandLine{Recorder, {"--frames"}, "option '--frames' requires an argument"},
        WrongCommandLine{Frames, {"--pictures"}, "option '--pictures' requires an argument"},
        WrongCommandLine{Recorder, {"--half=yes"}, "option '--half' doesn't allow an argument"},
        WrongCommandLine{
            Recorder, {"--output", ""}, "option '--output' requires a FILE, not an empty argument"},
        WrongCommandLine{Frames, {"--output="}, "option '--output' requires a FOLDER, not an empty argument"},
        // The first wrong argument decides, even before a --help.
        WrongCommandLine{Recorder, {"--bogus", "--help"}, "unrecognized option '--bogus'"}));

// Help takes effect as soon as it is reached: the 'x' in '-hx' and a later '--bogus' are not
// reported, and the folder '/nowhere' does not have to exist. This is the counterpart of the case
// where '--bogus' comes first and wins.
TEST(ToolHelp, GoesToStandardOutputWithExitCode0)
{
    const test_support::ScratchCurrentFolder scratch;
    for (const char* tool : {Recorder, Frames}) {
        for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
                 {"--help"}, {"-h"}, {"-hx"}, {"--help", "--bogus"}, {"--pictures", "/nowhere", "--help"}}) {
            const ToolRun run = RunTool(tool, arguments);
            EXPECT_EQ(run.exitCode, 0) << Name(tool) << " " << arguments[0];
            EXPECT_EQ(run.err, "") << Name(tool) << " " << arguments[0];
            // rfind with position 0 can match only at the start, so this tests that the output
            // begins with the usage line.
            EXPECT_EQ(run.out.rfind("Usage: " + Name(tool) + " [OPTION]...\n", 0), 0u) << run.out;
            EXPECT_NE(run.out.find("  -h, --help "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("Exit status:"), std::string::npos) << run.out;
        }
    }
    EXPECT_EQ(Listing(scratch.Path()), std::vector<std::string>{});
}

// A value given before --help does not change the default the help shows.
TEST(ToolHelp, ShowsEachNumbersRangeAndDefault)
{
    // The 7 is parsed before the help is printed, yet the text must still say 128.
    const std::string recorder = RunTool(Recorder, {"--frames", "7", "--help"}).out;
    EXPECT_NE(recorder.find("--frames=N          record N frames, 1 to 512 (default: 128)\n"),
              std::string::npos)
        << recorder;
    EXPECT_NE(recorder.find("1 to 65535"), std::string::npos) << recorder;
    const std::string frames = RunTool(Frames, {"--help"}).out;
    EXPECT_NE(frames.find("--count=N           write the first N frames, 1 to 1000 (default: 32)\n"),
              std::string::npos)
        << frames;
    // At most 79 characters a line, so that the help does not wrap on a terminal 80 columns wide.
    for (const std::string& help : {recorder, frames}) {
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 79u) << line;
        }
    }
}

TEST(ToolCommandLineValues, AreTakenWithOrWithoutTheEqualsSignAndTheLastOneCounts)
{
    const test_support::ScratchFolder scratch;
    // Covers both spellings in one command line. The count is given as 9 and then as 2, so exactly
    // two frames show that the later value replaced the earlier one.
    const ToolRun run = RunTool(
        Frames, {"--count=9", "--pictures", Samples, "--output=" + scratch.Path().string(), "--count", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Listing(scratch.Path()), (std::vector<std::string>{"frame-00.ppm", "frame-01.ppm"}));
    // The keyword is needed because the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(stat((scratch / "frame-00.ppm").c_str(), &info), 0);
    // Made as a temporary readable by its owner alone, the file ends as any new file would.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Where the output cannot be written the tool says so, naming the file and the reason, ends
// with exit code 1 and leaves nothing behind: no part of a file, no temporary.
struct UnwritableOutput {
    const char* what;
    const char* tool;
    // The output, within the scratch folder, after set-up made in it whatever the case needs;
    // for the frames tool the folder the frames go to.
    std::string output;
    std::string expected; // the line on standard error, %s standing for the scratch folder
    // Left out by the cases that fail on the path itself; only the ones that fail part-way through
    // a write set it.
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
};

void PrintTo(const UnwritableOutput& c, std::ostream* os)
{
    *os << c.what;
}

// Serves the parameterised test alone: the plain tests that share the name ToolOutput do not
// derive from it.
class ToolOutput : public testing::TestWithParam<UnwritableOutput> {};

// Replaces each "%s", as many as there are: the missing-folder message has two. The search
// restarts from the beginning after each replacement, so the path put in must not itself contain
// "%s".
std::string Expand(std::string text, const fs::path& scratch)
{
    for (std::size_t at; (at = text.find("%s")) != std::string::npos;) {
        text.replace(at, 2, scratch.string());
    }
    return text;
}

TEST_P(ToolOutput, FailsNamingTheFileAndWhyAndLeavesNothing)
{
    const UnwritableOutput& c = GetParam();
    const test_support::ScratchFolder scratch;
    // Every case gets the same set-up and picks its obstacle by path: "dir" is a folder where a
    // file is wanted, "file" a file where a folder is wanted, and the folder "dir/frame-00.ppm"
    // sits where the first frame would go.
    fs::create_directory(scratch / "dir");
    fs::create_directory(scratch / "dir" / "frame-00.ppm");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // tool starts.
    std::ofstream(scratch / "file") << "a file";
    // The last complete output stays as it was.
    std::ofstream(scratch / "old.gif") << "the last recording";
    // Taken after the set-up, so that any name added or removed later is the tool's doing.
    const std::vector<std::string> before = Listing(scratch.Path());

    const std::string output = Expand(c.output, scratch.Path());
    // Compares pointers, not text. This works because the cases take `tool` from the constants
    // Recorder and Frames.
    const std::vector<std::string> arguments =
        c.tool == Recorder
            ? std::vector<std::string>{"--frames", "2", "--pictures", Samples, "--output", output}
            : std::vector<std::string>{"--count", "2", "--pictures", Samples, "--output", output};
    const ToolRun run = RunTool(c.tool, arguments, c.fileSizeLimit);
    // 1 means the work failed; 2 is kept for a wrong command line.
    EXPECT_EQ(run.exitCode, 1);
    // The whole of standard error is compared, so a usage text or a second message would fail the
    // test.
    EXPECT_EQ(run.err, Name(c.tool) + ": " + Expand(c.expected, scratch.Path()) + "\n");
    EXPECT_EQ(Listing(scratch.Path()), before);
    // The first listing does not look inside "dir" and sees names only, hence the separate checks
    // of this folder and of the contents of old.gif.
    EXPECT_EQ(Listing(scratch / "dir"), std::vector<std::string>{"frame-00.ppm"});
    EXPECT_EQ(ReadAll(scratch / "old.gif"), "the last recording");
}

// The two size-limited cases allow 64 * 1024 = 65536 bytes per file, so the output opens normally
// and fails only once data is written. The recorder's case aims at the existing old.gif, which
// must survive the failed attempt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolOutput,
    testing::Values(
        UnwritableOutput{
            "a missing folder", Recorder, "%s/missing/out.gif",
            "cannot write '%s/missing/out.gif': cannot create a file in '%s/missing': No such file or "
            "directory"},
        UnwritableOutput{
            "a file in the folder's place", Recorder, "%s/file/out.gif",
            "cannot write '%s/file/out.gif': cannot create a file in '%s/file': Not a directory"},
        UnwritableOutput{"a folder in the file's place", Recorder, "%s/dir",
                         "cannot write '%s/dir': it is a folder"},
        UnwritableOutput{"a write that fails part of the way", Recorder, "%s/old.gif",
                         "cannot write '%s/old.gif': File too large", 64 * 1024},
        UnwritableOutput{
            "frames into a missing folder", Frames, "%s/missing",
            "cannot write '%s/missing/frame-00.ppm': cannot create a file in '%s/missing': No such "
            "file or directory"},
        UnwritableOutput{"a folder in a frame's place", Frames, "%s/dir",
                         "cannot write '%s/dir/frame-00.ppm': it is a folder"},
        UnwritableOutput{"a frame that fails part of the way", Frames, "%s",
                         "cannot write '%s/frame-00.ppm': File too large", 64 * 1024}));

// Permissions do not stop root, so root is given a folder the kernel makes for no one.
TEST(ToolOutput, InAFolderThatCannotBeWrittenFailsAndLeavesNothing)
{
    const test_support::ScratchFolder scratch;
    fs::path folder = scratch / "read-only";
    // The reason an ordinary user gets; the root branch replaces it with what the kernel actually
    // answers.
    std::string reason = std::strerror(EACCES);
    if (geteuid() == 0) {
        folder = "/sys";
        if (access("/sys", F_OK) != 0) {
            GTEST_SKIP() << "running as root, and there is no /sys to try";
        }
        // EACCES, or EROFS where /sys is mounted read-only.
        const int probe = open("/sys/lumiblend-probe", O_WRONLY | O_CREAT | O_EXCL, 0644);
        // If the probe succeeded, the folder would be writable and the test would prove nothing,
        // so it stops here. Otherwise errno from the failed open supplies the text expected from
        // the tools.
        ASSERT_LT(probe, 0) << "root can make files in /sys here";
        reason = std::strerror(errno);
    } else {
        fs::create_directory(folder);
        // Read and execute let the folder be listed and entered, while the absent write permission
        // stops files being made in it.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::vector<std::string> before = Listing(folder);
    for (const char* tool : {Recorder, Frames}) {
        const bool recorder = tool == Recorder;
        // The recorder takes a file as its output and the frames tool a folder, but both errors
        // must name the file that could not be made.
        const fs::path file = recorder ? folder / "out.gif" : folder / "frame-00.ppm";
        const ToolRun run = RunTool(tool, {recorder ? "--frames" : "--count", "1", "--pictures", Samples,
                                           "--output", (recorder ? file : folder).string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, Name(tool) + ": cannot write '" + file.string() + "': cannot create a file in '" +
                               folder.string() + "': " + reason + "\n");
        EXPECT_EQ(Listing(folder), before);
    }
    // Gives the owner full access again before ScratchFolder removes the tree. For root the folder
    // was never made, so the error is ignored.
    std::error_code ignored;
    fs::permissions(scratch / "read-only", fs::perms::owner_all, ignored);
}

// SIGTERM in the middle of a recording (the output is opened at the start) ends the recorder as
// it would any program, and takes the temporary with it.
TEST(ToolOutput, EndedBySigtermLeavesNoTemporary)
{
    // Two folders, because the child's stdout and stderr files appear at once: in the output
    // folder they would end the wait below before the temporary exists.
    const test_support::ScratchFolder scratch;
    const test_support::ScratchFolder output;
    const pid_t child =
        Start(scratch, Recorder,
              {"--frames", "512", "--pictures", Samples, "--output", (output / "out.gif").string()});
    ASSERT_GT(child, 0);
    // Waits for the temporary to appear; the recording of 512 frames takes far longer.
    for (int i = 0; i < 1000 && Listing(output.Path()).empty(); ++i) {
        // At most 1000 waits of 10 ms, about ten seconds, before the assertion below fails.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(Listing(output.Path()).size(), 1u);
    // The dot after "gif" rules out the final name: while recording, only a temporary beside it
    // may exist.
    EXPECT_EQ(Listing(output.Path())[0].rfind("out.gif.", 0), 0u);
    kill(child, SIGTERM);
    int status = 0;
    // Waits here and not through Finish, which turns every signal into -1 and would lose which one
    // it was. The listing below also has to come after the child has ended, when its clean-up is
    // over.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The recorder must die of the signal itself: one that cleaned up and then called exit would
    // fail here. WTERMSIG has a meaning only when WIFSIGNALED is true, hence the order.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(Listing(output.Path()), std::vector<std::string>{});
}

} // namespace
