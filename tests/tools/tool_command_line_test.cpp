// The headless tools as a user or a script meets them: what a wrong command line says and the
// exit code it ends with, --help, and what is left on disk when the output cannot be written.
#include "tests/support/scratch_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

enum class StandardOutput { File, Closed, Full };

// How a tool is started, beyond its arguments.
struct Launch {
    // With a size limit, a write past it fails with EFBIG, as a full disk fails one. SIGXFSZ is
    // left at its default, which ends a process at the limit: the tool must ignore it itself.
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
    StandardOutput output = StandardOutput::File;
    bool noName = false; // an empty argv, without even the tool's own name
    // Root gives up its power to write any file, so that permissions bind it as they bind a user.
    bool asUser = false;
    // For root, a folder the tool sees as /dev, in a mount namespace of its own: a faulty tool
    // told to write /dev/null must not replace the machine's. A user cannot, and sees the real one.
    fs::path devices = {};
};

// In a mount namespace of the calling process's own, `devices` stands at /dev. /dev is made
// private first, so that nothing mounted over it reaches the machine's; it is that mount, not
// the root's, that is made private, since in a chroot the root is no mount point.
bool SeeDevicesAsDev(const fs::path& devices)
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/dev", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(devices.c_str(), "/dev", nullptr, MS_BIND, nullptr) == 0;
}

// Starts the tool with its standard output and error in files of the scratch folder; every
// signal is at its default and unblocked, as a shell would start it, and none dumps core.
pid_t Start(const test_support::ScratchFolder& scratch, const char* tool,
            const std::vector<std::string>& arguments, const Launch& launch = {})
{
    const std::string out = (scratch / "stdout").string();
    const std::string err = (scratch / "stderr").string();
    std::vector<char*> argv;
    if (!launch.noName) {
        argv.push_back(const_cast<char*>(tool));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const char* const outPath = launch.output == StandardOutput::Full ? "/dev/full" : out.c_str();
        const int outFile = open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0) {
            _exit(126);
        }
        if (launch.output == StandardOutput::Closed) {
            close(1);
        }
        umask(022);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal = 1; signal < NSIG; ++signal) {
            ::signal(signal, SIG_DFL);
        }
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (launch.fileSizeLimit) {
            const rlimit limit{*launch.fileSizeLimit, *launch.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (launch.asUser && geteuid() == 0 && prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0) {
            _exit(125);
        }
        if (!launch.devices.empty() && geteuid() == 0 && !SeeDevicesAsDev(launch.devices)) {
            _exit(125);
        }
        execve(tool, argv.data(), environ);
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

ToolRun RunTool(const char* tool, const std::vector<std::string>& arguments, const Launch& launch = {})
{
    const test_support::ScratchFolder scratch;
    return Finish(scratch, Start(scratch, tool, arguments, launch));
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

INSTANTIATE_TEST_SUITE_P(
    WrongOptions, ToolCommandLine,
    testing::Values(
        WrongCommandLine{Recorder, {"--bogus"}, "unrecognized option '--bogus'"},
        WrongCommandLine{Recorder, {"--frame", "5"}, "unrecognized option '--frame'"},
        // Each tool takes its own options only.
        WrongCommandLine{Frames, {"--frames", "5"}, "unrecognized option '--frames'"},
        WrongCommandLine{Recorder, {"--count", "5"}, "unrecognized option '--count'"},
        WrongCommandLine{Recorder, {"-x"}, "invalid option -- 'x'"},
        // The pictures are one folder or two files.
        WrongCommandLine{Recorder, {"a.jpg", "b.png", "out.gif"}, "extra operand 'out.gif'"},
        WrongCommandLine{Frames, {"--", "a", "b", "frames"}, "extra operand 'frames'"},
        WrongCommandLine{Recorder, {"--frames"}, "option '--frames' requires an argument"},
        WrongCommandLine{Frames, {"--pictures"}, "option '--pictures' requires an argument"},
        WrongCommandLine{Recorder, {"--half=yes"}, "option '--half' doesn't allow an argument"},
        WrongCommandLine{
            Recorder, {"--output", ""}, "option '--output' requires a FILE, not an empty argument"},
        WrongCommandLine{Frames, {"--output="}, "option '--output' requires a FOLDER, not an empty argument"},
        // The first wrong argument decides, even before a --help.
        WrongCommandLine{Recorder, {"--bogus", "--help"}, "unrecognized option '--bogus'"}));

TEST(ToolHelp, GoesToStandardOutputWithExitCode0)
{
    const test_support::ScratchCurrentFolder scratch;
    for (const char* tool : {Recorder, Frames}) {
        for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
                 {"--help"}, {"-h"}, {"-hx"}, {"--help", "--bogus"}, {"--pictures", "/nowhere", "--help"}}) {
            const ToolRun run = RunTool(tool, arguments);
            EXPECT_EQ(run.exitCode, 0) << Name(tool) << " " << arguments[0];
            EXPECT_EQ(run.err, "") << Name(tool) << " " << arguments[0];
            EXPECT_EQ(run.out.rfind("Usage: " + Name(tool) + " [OPTION]... [FOLDER | FIRST SECOND]\n", 0), 0u)
                << run.out;
            EXPECT_NE(run.out.find("  -h, --help "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("Exit status:"), std::string::npos) << run.out;
        }
    }
    EXPECT_EQ(Listing(scratch.Path()), std::vector<std::string>{});
}

// Standard output closed (`--help >&-`) or full: the help is lost, and the tool says so.
TEST(ToolHelp, ThatCannotBeWrittenIsReportedWithExitCode1)
{
    const struct {
        StandardOutput output;
        int error;
    } cases[] = {{StandardOutput::Closed, EBADF}, {StandardOutput::Full, ENOSPC}};
    for (const char* tool : {Recorder, Frames}) {
        for (const auto& c : cases) {
            const ToolRun run = RunTool(tool, {"--help"}, {.output = c.output});
            EXPECT_EQ(run.exitCode, 1) << Name(tool) << " " << std::strerror(c.error);
            EXPECT_EQ(run.err, Name(tool) + ": cannot write the help: " + std::strerror(c.error) + "\n");
        }
    }
}

// Started with an empty argv, a tool still names itself on every line of standard error.
TEST(ToolDiagnostics, NameTheToolWhenItIsStartedWithoutAName)
{
    const test_support::ScratchCurrentFolder scratch;
    for (const char* tool : {Recorder, Frames}) {
        // Without arguments the tool looks for the pictures in the current folder, which has none.
        const ToolRun run = RunTool(tool, {}, {.noName = true});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err, "");
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.rfind(Name(tool) + ": ", 0), 0u) << line;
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

// The pictures as the program's own operands name them: a folder, or two files of any names,
// which give the frames the folder of the same pictures gives; a missing one is named as given.
TEST(ToolPictureOperands, AreAFolderOrTwoFilesAsForTheProgram)
{
    const test_support::ScratchFolder scratch;
    std::filesystem::copy_file(std::string(Samples) + "/bmp1.bmp", scratch / "lake.bmp");
    std::filesystem::copy_file(std::string(Samples) + "/bmp2.bmp", scratch / "planet.bmp");
    std::filesystem::create_directories(scratch / "folder");
    std::filesystem::create_directories(scratch / "files");
    for (const char* tool : {Recorder, Frames}) {
        SCOPED_TRACE(Name(tool));
        const bool recorder = tool == Recorder;
        const auto output = [&](const char* where) {
            return recorder ? (scratch / where / "out.gif").string() : (scratch / where).string();
        };
        const std::string count = recorder ? "--frames" : "--count";
        const ToolRun folder = RunTool(tool, {count, "3", Samples, "--output", output("folder")});
        ASSERT_EQ(folder.exitCode, 0) << folder.err;
        const ToolRun files =
            RunTool(tool, {count, "3", "--output", output("files"), (scratch / "lake.bmp").string(),
                           (scratch / "planet.bmp").string()});
        ASSERT_EQ(files.exitCode, 0) << files.err;
        for (const std::string& name : Listing(scratch / "folder")) {
            std::ifstream a(scratch / "folder" / name, std::ios::binary),
                b(scratch / "files" / name, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
                      std::string(std::istreambuf_iterator<char>(b), {}))
                << name;
        }
        const ToolRun missing =
            RunTool(tool, {count, "1", "--output", output("files"), "holiday/IMG_2041.jpg", Samples});
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_NE(missing.err.find(Name(tool) + ": cannot load 'holiday/IMG_2041.jpg': no such file\n"),
                  std::string::npos)
            << missing.err;
    }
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
    fs::create_directory(scratch / "dir");
    fs::create_directory(scratch / "dir" / "frame-00.ppm");
    std::ofstream(scratch / "file") << "a file";
    // The last complete output stays as it was.
    std::ofstream(scratch / "old.gif") << "the last recording";
    const std::vector<std::string> before = Listing(scratch.Path());

    const std::string output = Expand(c.output, scratch.Path());
    const std::vector<std::string> arguments =
        c.tool == Recorder
            ? std::vector<std::string>{"--frames", "2", "--pictures", Samples, "--output", output}
            : std::vector<std::string>{"--count", "2", "--pictures", Samples, "--output", output};
    const ToolRun run = RunTool(c.tool, arguments, {.fileSizeLimit = c.fileSizeLimit});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, Name(c.tool) + ": " + Expand(c.expected, scratch.Path()) + "\n");
    EXPECT_EQ(Listing(scratch.Path()), before);
    EXPECT_EQ(Listing(scratch / "dir"), std::vector<std::string>{"frame-00.ppm"});
    EXPECT_EQ(ReadAll(scratch / "old.gif"), "the last recording");
}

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

class ToolOutputEndedBy : public testing::TestWithParam<int> {};

// Whether the process has a file of the folder open: one without a name there shows as
// "FOLDER/#INODE (deleted)", a hidden one by its name.
bool HasFileOpenIn(pid_t process, const fs::path& folder)
{
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        const fs::path opened = fs::read_symlink(entry.path(), error);
        if (!error && opened.native().starts_with(folder.native() + "/")) {
            return true;
        }
    }
    return false;
}

// Whether a file without a name can be made in the folder and linked into it by /proc, as the
// tools' outputs are where they can be.
bool KeepsUnnamedFiles(const fs::path& folder)
{
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    const bool named = access(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), F_OK) == 0;
    close(descriptor);
    return named;
}

// A signal in the middle of a recording (the output is opened at the start) ends the recorder
// as it would any program, and takes what it was writing with it; SIGKILL too, which no
// handler hears, where the folder takes files without a name. SIGXFSZ, which the tool ignores
// so that the write fails and is reported, is shown by the writes that fail part of the way
// above.
TEST_P(ToolOutputEndedBy, SignalLeavesNoTemporary)
{
    const int signal = GetParam();
    const test_support::ScratchFolder scratch;
    const test_support::ScratchFolder output;
    if (signal == SIGKILL && !KeepsUnnamedFiles(output.Path())) {
        GTEST_SKIP() << "this folder takes no files without a name";
    }
    const pid_t child =
        Start(scratch, Recorder,
              {"--frames", "512", "--pictures", Samples, "--output", (output / "out.gif").string()});
    ASSERT_GT(child, 0);
    // Waits for the output to be open; the recording of 512 frames takes far longer.
    for (int i = 0; i < 1000 && !HasFileOpenIn(child, output.Path()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(HasFileOpenIn(child, output.Path()));
    // Nothing stands under a name a reader looks at, however it is written.
    for (const std::string& name : Listing(output.Path())) {
        EXPECT_EQ(name.rfind(".out.gif.", 0), 0u) << name;
    }
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(Listing(output.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, ToolOutputEndedBy,
                         testing::Values(SIGTERM, SIGQUIT, SIGHUP, SIGUSR1, SIGALRM, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// What a folder holds, down to what each name is: a file with its permissions, a link with
// what it says, a device with its numbers. A temporary left behind, a FIFO or device replaced
// by a file or a link replaced by its target all show in it.
std::vector<std::string> Describe(const fs::path& folder)
{
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        std::string line = fs::relative(entry.path(), folder).string();
        if (lstat(entry.path().c_str(), &info) != 0) {
            line += " cannot be looked at";
        } else if (S_ISLNK(info.st_mode)) {
            line += " -> " + fs::read_symlink(entry.path()).string();
        } else if (S_ISREG(info.st_mode)) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%03o", info.st_mode & 0777);
            line += std::string(" file ") + mode;
        } else if (S_ISCHR(info.st_mode)) {
            line +=
                " device " + std::to_string(major(info.st_rdev)) + "," + std::to_string(minor(info.st_rdev));
        } else {
            line += S_ISFIFO(info.st_mode) ? " fifo" : S_ISSOCK(info.st_mode) ? " socket" : " folder";
        }
        entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// What a FIFO's reader gets until the writer closes it. The reader opened it before the writer
// was started, so the writer finds it read; poll reports nothing until a writer has come.
std::string ReadUntilClosed(int fifo)
{
    std::string received;
    for (;;) {
        pollfd ready{fifo, POLLIN, 0};
        if (poll(&ready, 1, 30000) <= 0) {
            ADD_FAILURE() << "nothing came through the FIFO";
            return received;
        }
        char buffer[65536];
        const ssize_t got = read(fifo, buffer, sizeof buffer);
        if (got == 0) {
            return received;
        }
        if (got > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EAGAIN && errno != EINTR) {
            ADD_FAILURE() << "reading the FIFO: " << std::strerror(errno);
            return received;
        }
    }
}

// Makes what a case needs in the scratch folder: old files hold "the last recording". False
// where this machine cannot make it, and the case is skipped.
using MakeNames = bool (*)(const fs::path& scratch);

bool MakeOldFile(const fs::path& scratch, const fs::path& name, fs::perms mode)
{
    std::ofstream(scratch / name) << "the last recording";
    fs::permissions(scratch / name, mode);
    return true;
}

bool MakePrivateFile(const fs::path& scratch)
{
    return MakeOldFile(scratch, "old.gif",
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

bool MakeReadOnlyFile(const fs::path& scratch)
{
    return MakeOldFile(scratch, "old.gif",
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

bool MakeFifo(const fs::path& scratch)
{
    return mkfifo((scratch / "fifo").c_str(), 0644) == 0;
}

bool MakeLinkToFile(const fs::path& scratch)
{
    fs::create_directory(scratch / "real");
    fs::create_symlink("real/old.gif", scratch / "link.gif");
    return MakeOldFile(scratch, "real/old.gif", fs::perms::owner_read | fs::perms::owner_write);
}

bool MakeLinkToNothing(const fs::path& scratch)
{
    fs::create_symlink("real/missing.gif", scratch / "link.gif");
    return true;
}

bool MakeLinkToFolder(const fs::path& scratch)
{
    fs::create_directory(scratch / "real");
    fs::create_symlink("real", scratch / "link");
    return true;
}

bool MakeLinkToNull(const fs::path& scratch)
{
    fs::create_symlink("/dev/null", scratch / "link");
    return true;
}

bool MakeFolder(const fs::path& scratch)
{
    return fs::create_directory(scratch / "dir");
}

bool MakeSocket(const fs::path& scratch)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (scratch / "socket").string();
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        listener >= 0 && bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (listener >= 0) {
        close(listener);
    }
    return bound;
}

// A device of the scratch folder's own, as /dev/null is (1,3): only root can make one, and only
// where the file system lets devices be opened.
bool MakeNullDevice(const fs::path& path)
{
    struct statvfs volume {};
    return statvfs(path.parent_path().c_str(), &volume) == 0 && !(volume.f_flag & ST_NODEV) &&
           mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

bool MakeDevice(const fs::path& scratch)
{
    return MakeNullDevice(scratch / "null");
}

// For root, %s/dev, which the tool sees as /dev (see Launch::devices); whether this machine
// lets it stand there is tried in a child of its own.
bool MakeDevices(const fs::path& scratch)
{
    if (geteuid() != 0) {
        return true;
    }
    if (!fs::create_directory(scratch / "dev") || !MakeNullDevice(scratch / "dev" / "null")) {
        return false;
    }
    const pid_t probe = fork();
    if (probe == 0) {
        _exit(SeeDevicesAsDev(scratch / "dev") ? 0 : 1);
    }
    int status = 0;
    return probe > 0 && waitpid(probe, &status, 0) == probe && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct OutputName {
    const char* what;
    MakeNames make;
    std::string output;      // %s stands for the scratch folder
    std::string error = {};  // the line on standard error after "lumiblend-record: "; empty when written
    std::string gif = {};    // where the GIF lands, if it is a file to read; else empty
    bool reader = false;     // a process reads %s/fifo while the recorder runs
    bool ownDevices = false; // the recorder sees %s/dev as /dev
};

void PrintTo(const OutputName& c, std::ostream* os)
{
    *os << c.what;
}

class ToolOutputName : public testing::TestWithParam<OutputName> {};

// Whatever the name is, it is what it was afterwards: a device or FIFO is written through, never
// replaced by a file; a link stays a link, and no temporary is left beside it or its target.
TEST_P(ToolOutputName, IsWrittenAsWhatItIsAndStaysSo)
{
    const OutputName& c = GetParam();
    const test_support::ScratchFolder scratch;
    const test_support::ScratchFolder runFiles;
    if (!c.make(scratch.Path())) {
        GTEST_SKIP() << "this machine cannot make " << c.what;
    }
    const fs::path output = Expand(c.output, scratch.Path());
    const std::vector<std::string> before = Describe(scratch.Path());
    const fs::file_type kind = fs::symlink_status(output).type();
    const int reader = c.reader ? open((scratch / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const pid_t child = Start(runFiles, Recorder,
                              {"--frames", "2", "--half", "--pictures", Samples, "--output", output.string()},
                              {.asUser = true, .devices = c.ownDevices ? scratch / "dev" : fs::path()});
    const std::string received = reader >= 0 ? ReadUntilClosed(reader) : "";
    if (reader >= 0) {
        close(reader);
    }
    const ToolRun run = Finish(runFiles, child);

    if (c.error.empty()) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "lumiblend-record: " + Expand(c.error, scratch.Path()) + "\n");
    }
    EXPECT_EQ(Describe(scratch.Path()), before);
    EXPECT_EQ(fs::symlink_status(output).type(), kind);
    for (const fs::directory_entry& entry : fs::directory_iterator(output.parent_path())) {
        EXPECT_NE(entry.path().filename().string().rfind(output.filename().string() + ".", 0), 0u)
            << "left behind: " << entry.path();
    }
    if (c.reader || !c.gif.empty()) {
        const std::string written = c.reader ? received : ReadAll(Expand(c.gif, scratch.Path()));
        if (c.error.empty()) {
            EXPECT_EQ(written.substr(0, 6), "GIF89a");
        } else {
            EXPECT_EQ(written, "the last recording");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ToolOutputName,
    testing::Values(
        // Replaced whole, keeping the permissions it had.
        OutputName{"a regular file", MakePrivateFile, "%s/old.gif", "", "%s/old.gif"},
        // As the shell's `>` refuses it; root is made to meet the permissions too.
        OutputName{"a read-only file", MakeReadOnlyFile, "%s/old.gif",
                   "cannot write '%s/old.gif': Permission denied", "%s/old.gif"},
        OutputName{"a FIFO with a reader", MakeFifo, "%s/fifo", "", "", true},
        // Refused at once, rather than waiting for a reader that may never come.
        OutputName{"a FIFO without a reader", MakeFifo, "%s/fifo",
                   "cannot write '%s/fifo': it is a FIFO, and no process is reading it"},
        OutputName{"a device", MakeDevice, "%s/null", ""},
        OutputName{"/dev/null", MakeDevices, "/dev/null", "", "", false, true},
        // The target is replaced in its own folder; the link is left as it was.
        OutputName{"a symbolic link to a file", MakeLinkToFile, "%s/link.gif", "", "%s/real/old.gif"},
        OutputName{"a symbolic link to a device", MakeLinkToNull, "%s/link", ""},
        // Refused, as cp refuses to write through one: the link may lead where the user never meant.
        OutputName{
            "a symbolic link to nothing", MakeLinkToNothing, "%s/link.gif",
            "cannot write '%s/link.gif': it is a symbolic link to 'real/missing.gif', which does not exist"},
        OutputName{"a symbolic link to a folder", MakeLinkToFolder, "%s/link",
                   "cannot write '%s/link': it is a folder"},
        OutputName{"a folder", MakeFolder, "%s/dir", "cannot write '%s/dir': it is a folder"},
        OutputName{"a socket", MakeSocket, "%s/socket",
                   "cannot write '%s/socket': it is a socket, which cannot be written as a file"}));

} // namespace
