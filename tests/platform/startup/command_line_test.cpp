/*
 * Checks how the command line becomes options, an error or an answer, and how the process enters
 * the pictures' folder. Three tables of cases feed parameterized tests, one for each outcome: run,
 * fail, or show help or version. Each case goes through Parse, which fixes the program's name and
 * version so that whole messages can be compared. Helpers build the expected options from a
 * default object, so a setting that changes by mistake shows up too. The folder tests work on the
 * real file system and change the process's current folder, which their fixture saves first and
 * restores after each test.
 */
#include "platform/startup/command_line.h"
#include "platform/kernel/diagnostics.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using platform::CommandLine;
using platform::ParseCommandLine;
using platform::PictureScale;
using platform::ProgramOptions;
using Action = CommandLine::Action;

// The arguments come without the program's name in front, which is passed apart; an empty list is
// therefore a start with no arguments.
CommandLine Parse(const std::vector<const char*>& arguments)
{
    return ParseCommandLine(arguments, "lumiblend", "1.0.0");
}

// The result is the complete text of two lines, with both newlines, because the tests compare
// messages for equality and do not search in them.
std::string UsageError(const std::string& reason)
{
    return "lumiblend: " + reason + "\nTry 'lumiblend --help' for more information.\n";
}

// The files, the fault text and the scale keep their defaults, so a case built here also demands
// that the arguments leave those alone.
ProgramOptions Options(std::filesystem::path folder, bool windowed, bool vsync, std::optional<int> display)
{
    ProgramOptions options;
    options.pictures.folder = std::move(folder);
    options.windowed = windowed;
    options.vsync = vsync;
    options.display = display;
    return options;
}

// Only the scale differs from the defaults, so a scaling case fails if it also moves the folder,
// the window mode or the monitor.
ProgramOptions Scaled(PictureScale scale)
{
    ProgramOptions options;
    options.scale = scale;
    return options;
}

// Two operands: the files that stand for bmp1.bmp and bmp2.bmp, the folder left as it is.
ProgramOptions Files(const char* first, const char* second, std::filesystem::path folder = ".")
{
    ProgramOptions options;
    options.pictures.folder = std::move(folder);
    options.pictures.files.emplace(first, second);
    return options;
}

// More than two: the start is to fail, saying so.
ProgramOptions TooMany(std::size_t count)
{
    ProgramOptions options;
    options.pictures.wrong = std::to_string(count) +
                             " pictures named: the program shows two (FIRST SECOND), or bmp1.bmp and "
                             "bmp2.bmp in one FOLDER";
    return options;
}

// The name becomes part of the test's name, so it must be unique in its table and made of
// characters GoogleTest accepts there; this is why the cases are written without spaces or dashes.
struct RunCase {
    const char* name;
    std::vector<const char*> arguments;
    ProgramOptions expected;
};

class CommandLineRuns : public testing::TestWithParam<RunCase> {};

// Each option is compared by itself, so that a failure tells which one is wrong.
TEST_P(CommandLineRuns, GivesTheOptions)
{
    const CommandLine result = Parse(GetParam().arguments);
    const ProgramOptions& expected = GetParam().expected;
    // Later checks make sense only for a run, so this one stops the test and prints the parser's
    // message, which tells why the line was refused.
    ASSERT_EQ(result.action, Action::Run) << result.message;
    EXPECT_EQ(result.options.pictures.folder, expected.pictures.folder);
    EXPECT_EQ(result.options.pictures.files, expected.pictures.files);
    // Too many pictures still count as a run: the fault travels in this field while the message
    // stays empty. The start reports it later, unlike a bad option, which ends in Fail at once.
    EXPECT_EQ(result.options.pictures.wrong, expected.pictures.wrong);
    EXPECT_EQ(result.options.windowed, expected.windowed);
    EXPECT_EQ(result.options.vsync, expected.vsync);
    EXPECT_EQ(result.options.display, expected.display);
    EXPECT_EQ(result.options.scale, expected.scale);
    EXPECT_EQ(result.message, "");
}

// The table fixes several rules: a repeated option takes its last value, a lone dash is an
// operand, and after "--" everything is an operand, even "--help". One operand replaces the folder
// given by --pictures, while two name files and leave that folder as it was, so "--pictures
// samples a.jpg b.png" keeps "samples".
INSTANTIATE_TEST_SUITE_P(
    , CommandLineRuns,
    testing::Values(
        RunCase{"Nothing", {}, Options(".", false, true, std::nullopt)},
        RunCase{"Windowed", {"--windowed"}, Options(".", true, true, std::nullopt)},
        RunCase{"NoVsync", {"--no-vsync"}, Options(".", false, false, std::nullopt)},
        RunCase{"DisplayApart", {"--display", "1"}, Options(".", false, true, 1)},
        RunCase{"DisplayJoined", {"--display=0"}, Options(".", false, true, 0)},
        RunCase{"DisplayLastWins", {"--display=2", "--display", "3"}, Options(".", false, true, 3)},
        RunCase{"ScaleSharp", {"--scale=sharp"}, Scaled(PictureScale::Sharp)},
        RunCase{"ScaleInteger", {"--scale", "integer"}, Scaled(PictureScale::Integer)},
        RunCase{"ScaleSmooth", {"--scale=smooth"}, Scaled(PictureScale::Smooth)},
        RunCase{"ScaleLastWins", {"--scale=integer", "--scale=smooth"}, Scaled(PictureScale::Smooth)},
        RunCase{"Folder", {"pictures"}, Options("pictures", false, true, std::nullopt)},
        RunCase{"FolderAmongOptions",
                {"--windowed", "pictures", "--display", "1", "--no-vsync"},
                Options("pictures", true, false, 1)},
        RunCase{"LoneDashIsAFolder", {"-"}, Options("-", false, true, std::nullopt)},
        RunCase{"FolderNamedLikeAnOption",
                {"--", "--windowed"},
                Options("--windowed", false, true, std::nullopt)},
        RunCase{"OptionsBeforeTheEnd", {"--windowed", "--", "-h"}, Options("-h", true, true, std::nullopt)},
        RunCase{"HelpAfterTheEndIsAFolder", {"--", "--help"}, Options("--help", false, true, std::nullopt)},
        RunCase{"PicturesOption", {"--pictures", "samples"}, Options("samples", false, true, std::nullopt)},
        RunCase{"FolderOverThePicturesOption",
                {"--pictures=samples", "mine"},
                Options("mine", false, true, std::nullopt)},
        RunCase{"TwoFiles", {"holiday/IMG_2041.jpg", "b.png"}, Files("holiday/IMG_2041.jpg", "b.png")},
        RunCase{"TwoFilesOverThePicturesOption",
                {"--pictures", "samples", "a.jpg", "b.png"},
                Files("a.jpg", "b.png", "samples")},
        RunCase{"TwoFilesAfterTheEnd", {"--", "a", "--windowed"}, Files("a", "--windowed")},
        RunCase{"FileWithAQuote", {"a", "it's"}, Files("a", "it's")},
        RunCase{"ThreeOperands", {"a", "b", "c"}, TooMany(3)},
        RunCase{"SevenOperands", {"1", "2", "3", "4", "5", "6", "7"}, TooMany(7)}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The reason leaves out the program's name and the line pointing at help, as UsageError adds both.
struct FailCase {
    const char* name;
    std::vector<const char*> arguments;
    std::string reason; // the first line, without the program's name
};

class CommandLineFails : public testing::TestWithParam<FailCase> {};

// Each fault in the table must end with exit code 2 and exactly the expected text, so a second
// complaint or a missing newline fails as well.
TEST_P(CommandLineFails, NamesTheFaultAndPointsAtHelp)
{
    const CommandLine result = Parse(GetParam().arguments);
    EXPECT_EQ(result.action, Action::Fail);
    EXPECT_EQ(result.message, UsageError(GetParam().reason));
    EXPECT_EQ(result.exitCode, 2);
}

// Names and values must match in full and in case, so "--win", "int" and "Sharp" are refused and
// not completed. Monitor numbers allow no sign, space or trailing text, and 99999999999 is refused
// because it does not fit a 32-bit int. The line is read from left to right and the first fault
// ends it, which is why "--foo --help" fails and does not show the help.
INSTANTIATE_TEST_SUITE_P(
    , CommandLineFails,
    testing::Values(
        FailCase{"UnknownOption", {"--foo"}, "unrecognized option '--foo'"},
        FailCase{"UnknownOptionWithValue", {"--foo=1"}, "unrecognized option '--foo=1'"},
        FailCase{"PrefixOfAnOption", {"--win"}, "unrecognized option '--win'"},
        FailCase{"UnknownShortOption", {"-x"}, "invalid option -- 'x'"},
        FailCase{"SingleDashLongOption", {"-windowed"}, "invalid option -- 'w'"},
        FailCase{"DisplayWithoutNumber", {"--display"}, "option '--display' requires an argument"},
        FailCase{"ScaleWithoutMode", {"--scale"}, "option '--scale' requires an argument"},
        FailCase{"ScaleEmpty", {"--scale="}, "invalid scaling '' for '--scale' (sharp, integer or smooth)"},
        FailCase{"ScaleUnknown",
                 {"--scale", "nearest"},
                 "invalid scaling 'nearest' for '--scale' (sharp, integer or smooth)"},
        FailCase{"ScaleWrongCase",
                 {"--scale=Sharp"},
                 "invalid scaling 'Sharp' for '--scale' (sharp, integer or smooth)"},
        FailCase{
            "ScalePrefix", {"--scale=int"}, "invalid scaling 'int' for '--scale' (sharp, integer or smooth)"},
        FailCase{"DisplayEmpty", {"--display="}, "invalid monitor number '' for '--display'"},
        FailCase{"DisplayNotANumber", {"--display", "x"}, "invalid monitor number 'x' for '--display'"},
        FailCase{"DisplayNegative", {"--display=-1"}, "invalid monitor number '-1' for '--display'"},
        FailCase{
            "DisplayTrailingGarbage", {"--display", "1x"}, "invalid monitor number '1x' for '--display'"},
        FailCase{"DisplayLeadingSpace", {"--display", " 1"}, "invalid monitor number ' 1' for '--display'"},
        FailCase{"DisplayTooLarge",
                 {"--display", "99999999999"},
                 "invalid monitor number '99999999999' for '--display'"},
        // As with getopt, the word after --display is its argument even when it looks like an option.
        FailCase{"DisplayTakesTheNextOption",
                 {"--display", "--windowed"},
                 "invalid monitor number '--windowed' for '--display'"},
        FailCase{"SwitchWithValue", {"--windowed=yes"}, "option '--windowed' doesn't allow an argument"},
        FailCase{"HelpWithValue", {"--help=all"}, "option '--help' doesn't allow an argument"},
        FailCase{"PicturesWithoutFolder", {"--pictures"}, "option '--pictures' requires an argument"},
        FailCase{"ErrorBeforeHelp", {"--foo", "--help"}, "unrecognized option '--foo'"},
        // Outside text is quoted so that it cannot drive the terminal or split the line.
        FailCase{
            "OptionWithTerminalEscape", {"--\x1b]0;PWNED\a"}, "unrecognized option $'--\\033]0;PWNED\\a'"},
        FailCase{"ShortOptionThatIsAControlCharacter", {"-\x1b"}, "invalid option -- $'\\033'"},
        FailCase{"MonitorNumberWithANewline",
                 {"--display=1\n2"},
                 "invalid monitor number $'1\\n2' for '--display'"}),
    [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    std::vector<const char*> arguments;
    Action action;
};

// These cases carry no expected text, as the answer is compared with what the option gives when it
// stands alone.
class CommandLineAnswers : public testing::TestWithParam<AnswerCase> {};

// --help and --version answer whatever else is wrong later on the line, with exit code 0.
TEST_P(CommandLineAnswers, WinOverWhatFollows)
{
    const CommandLine result = Parse(GetParam().arguments);
    EXPECT_EQ(result.action, GetParam().action);
    EXPECT_EQ(result.exitCode, 0);
    // The long form is the reference for the short one too, so "-h" must give the same text as
    // "--help".
    const char* const alone = GetParam().action == Action::ShowHelp ? "--help" : "--version";
    // Equal messages show that nothing else on the line leaves a trace in the answer, neither an
    // earlier option nor a later fault.
    EXPECT_EQ(result.message, Parse({alone}).message);
}

// The first of the two options on the line decides, so "--help --version" shows the help and
// "--version -h" the version. In "-hx" the h answers before the unknown x is looked at. Operands
// do not end the reading of options: after three of them, "--help" still counts.
INSTANTIATE_TEST_SUITE_P(
    , CommandLineAnswers,
    testing::Values(
        AnswerCase{"Help", {"--help"}, Action::ShowHelp}, AnswerCase{"ShortHelp", {"-h"}, Action::ShowHelp},
        AnswerCase{"ShortHelpGrouped", {"-hx"}, Action::ShowHelp},
        AnswerCase{"HelpAfterOptions", {"--windowed", "--display", "1", "--help"}, Action::ShowHelp},
        AnswerCase{"HelpBeforeAnError", {"--help", "--foo", "--display"}, Action::ShowHelp},
        AnswerCase{"HelpWithTooManyFolders", {"a", "b", "c", "--help"}, Action::ShowHelp},
        AnswerCase{"HelpBeforeVersion", {"--help", "--version"}, Action::ShowHelp},
        AnswerCase{"Version", {"--version"}, Action::ShowVersion},
        AnswerCase{"VersionBeforeHelp", {"--version", "-h"}, Action::ShowVersion},
        AnswerCase{"VersionWithAMissingFolder", {"/no/such/folder", "--version"}, Action::ShowVersion}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, VersionIsTheNameAndTheVersionGiven)
{
    const std::vector<const char*> arguments = {"--version"};
    // A name and version passed directly, with a version other than the one in Parse, show that
    // the text is built from the arguments and not fixed. The message ends with a newline.
    EXPECT_EQ(ParseCommandLine(arguments, "lumiblend", "2.3.4-rc1").message, "lumiblend 2.3.4-rc1\n");
}

TEST(CommandLine, HelpShowsTheUsageEveryOptionAndTheControls)
{
    const std::string help = Parse({"--help"}).message;
    EXPECT_TRUE(help.starts_with("Usage: lumiblend [OPTION]... [FOLDER | FIRST SECOND]\n")) << help;
    for (const char* mention :
         {"--windowed", "--display=N", "--no-vsync", "--scale=MODE", "sharp",      "integer",
          "smooth",     "-h, --help",  "--version",  "bmp1.bmp",     "bmp2.bmp",   "--pictures=FOLDER",
          "PNG",        "JPEG",        "WebP",       "GIF",          "Esc",        "Alt+Enter",
          "F11",        "PrintScreen", "F12",        "focus",        "Exit status"}) {
        // An EXPECT lets the loop go on, so one run lists each missing word.
        EXPECT_NE(help.find(mention), std::string::npos) << "the help does not mention " << mention;
    }
    // A terminal of 80 columns shows it without wrapping.
    std::size_t lineStart = 0;
    // The difference leaves the newline out, so a line may hold 79 characters and the last of the
    // 80 columns stays free. With a line starting at 41 and its newline at 120, the length is 79
    // and passes; a newline at 121 would fail. The start must move past the newline before the
    // next search, or the same one would be found again.
    for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', lineStart)) {
        EXPECT_LE(end - lineStart, 79u) << help.substr(lineStart, end - lineStart);
        lineStart = end + 1;
    }
}

// Entering a folder changes the process's current folder, so each test puts it back.
class EnterPicturesFolderTest : public testing::Test {
protected:
    // The current folder is noted before anything else, while it is still the one to return to.
    // The stream is a temporary that closes at the end of its statement, so the file exists when
    // the test begins.
    void SetUp() override
    {
        start = std::filesystem::current_path();
        std::filesystem::create_directories(scratch / "pictures");
        std::ofstream(scratch / "file") << "not a folder";
    }

    // GoogleTest calls this even after a failed ASSERT, and before the fixture's members are
    // destroyed. The process has thus left the scratch folder by the time the object that owns it
    // goes.
    void TearDown() override { std::filesystem::current_path(start); }

    std::filesystem::path start;
    test_support::ScratchFolder scratch;
};

TEST_F(EnterPicturesFolderTest, MakesTheFolderCurrent)
{
    // The text given beforehand shows that success leaves the error string alone, so callers may
    // read it only after a failure.
    std::string error = "untouched";
    ASSERT_TRUE(platform::EnterPicturesFolder(scratch / "pictures", error));
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // resolved too; otherwise a temporary folder reached through a link would look different.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(scratch / "pictures"));
    EXPECT_EQ(error, "untouched");
}

TEST_F(EnterPicturesFolderTest, RefusesAMissingFolderOrAFileAndStaysWhereItWas)
{
    // The reasons are the system's own words. A path that goes through a file, such as
    // "file/below", gives "Not a directory", while an empty path counts as missing.
    struct Refusal {
        std::filesystem::path folder;
        const char* reason;
    };
    for (const Refusal& refusal :
         {Refusal{scratch / "missing", "No such file or directory"},
          Refusal{scratch / "file", "Not a directory"},
          Refusal{scratch / "file" / "below", "Not a directory"}, Refusal{"", "No such file or directory"},
          Refusal{scratch / "two\nlines", "No such file or directory"}}) {
        SCOPED_TRACE(refusal.folder);
        std::string error;
        EXPECT_FALSE(platform::EnterPicturesFolder(refusal.folder, error));
        // The folder goes through the same quoting as the program uses, so this checks the
        // sentence around it; the name with a newline in it shows that the whole message stays on
        // one line.
        EXPECT_EQ(error, "cannot use " + platform::Quoted(refusal.folder.native()) +
                             " as the pictures' folder: " + refusal.reason);
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Checked after each refusal, so a case that did move the process is caught at once and
        // does not upset the ones after it.
        EXPECT_EQ(std::filesystem::current_path(), start);
    }
}

} // namespace
