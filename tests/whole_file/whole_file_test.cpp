#include "whole_file/whole_file.h"

#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using whole_file::Temporary;
using whole_file::WholeFile;

// The names in a folder, hidden ones too.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Text(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the folder takes files without a name, linked into it by /proc.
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

const char* KindName(Temporary kind)
{
    return kind == Temporary::Hidden ? "a hidden file" : "a file without a name where possible";
}

// Until it is named, a reader of the name finds the old file, and nothing else under a name it
// would look at; then the new one, and nothing beside it.
TEST(WholeFile, ReplacesTheNameOnlyOnceWhole)
{
    for (const Temporary kind : {Temporary::UnnamedWherePossible, Temporary::Hidden}) {
        SCOPED_TRACE(KindName(kind));
        const test_support::ScratchFolder scratch;
        std::ofstream(scratch / "out.txt") << "old";
        WholeFile file;
        ASSERT_TRUE(file.Create(scratch.Path(), "out.txt", kind)) << std::strerror(errno);
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Finish()) << std::strerror(errno);
        EXPECT_EQ(Text(scratch / "out.txt"), "old");
        for (const std::string& name : Names(scratch.Path())) {
            EXPECT_TRUE(name == "out.txt" || name.starts_with(".out.txt.")) << name;
        }
        ASSERT_TRUE(file.Replace()) << std::strerror(errno);
        EXPECT_EQ(Text(scratch / "out.txt"), "new");
        EXPECT_EQ(Names(scratch.Path()), std::vector<std::string>{"out.txt"});
    }
}

TEST(WholeFile, TakesTheFirstFreeNameAndNeverReplacesOne)
{
    for (const Temporary kind : {Temporary::UnnamedWherePossible, Temporary::Hidden}) {
        SCOPED_TRACE(KindName(kind));
        const test_support::ScratchFolder scratch;
        std::ofstream(scratch / "shot-1") << "someone's own";
        const auto nameFor = [](int attempt) { return "shot-" + std::to_string(attempt); };
        WholeFile file;
        ASSERT_TRUE(file.Create(scratch.Path(), "shot", kind));
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Finish());
        fs::path named;
        EXPECT_EQ(file.NameFirstFree(nameFor, 1, named), whole_file::Naming::AllTaken);
        ASSERT_EQ(file.NameFirstFree(nameFor, 10, named), whole_file::Naming::Named);
        EXPECT_EQ(named, scratch / "shot-2");
        EXPECT_EQ(Text(scratch / "shot-1"), "someone's own");
        EXPECT_EQ(Text(scratch / "shot-2"), "new");
        EXPECT_EQ(Names(scratch.Path()), (std::vector<std::string>{"shot-1", "shot-2"}));
    }
}

// A file given up, or never finished, leaves nothing.
TEST(WholeFile, LeavesNothingOfAFileNotNamed)
{
    for (const Temporary kind : {Temporary::UnnamedWherePossible, Temporary::Hidden}) {
        SCOPED_TRACE(KindName(kind));
        const test_support::ScratchFolder scratch;
        {
            WholeFile finished;
            ASSERT_TRUE(finished.Create(scratch.Path(), "a", kind));
            ASSERT_TRUE(finished.Finish());
            WholeFile written;
            ASSERT_TRUE(written.Create(scratch.Path(), "b", kind));
            ASSERT_TRUE(written.Write("part", 4));
        }
        EXPECT_EQ(Names(scratch.Path()), std::vector<std::string>{});
        WholeFile missing;
        EXPECT_FALSE(missing.Create(scratch / "missing", "c", kind));
        EXPECT_EQ(errno, ENOENT);
    }
}

// A signal in the middle of the write: one a handler can hear takes the hidden file with it and
// ends the process as it would have; SIGKILL, which none can, leaves nothing of a file without
// a name, and of a hidden one only that, never anything under the file's own name.
TEST(WholeFile, ASignalMidwayLeavesNothingUnderTheName)
{
    const struct {
        Temporary kind;
        int signal;
        bool hiddenLeft;
    } cases[] = {
        {Temporary::Hidden, SIGTERM, false},
        {Temporary::Hidden, SIGQUIT, false},
        {Temporary::UnnamedWherePossible, SIGTERM, false},
        {Temporary::UnnamedWherePossible, SIGKILL, false},
        {Temporary::Hidden, SIGKILL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.kind) << ", signal " << c.signal);
        const test_support::ScratchFolder scratch;
        if (c.kind == Temporary::UnnamedWherePossible && !KeepsUnnamedFiles(scratch.Path())) {
            continue;
        }
        EXPECT_EXIT(
            {
                WholeFile file;
                if (file.Create(scratch.Path(), "out.txt", c.kind) && file.Write("part", 4)) {
                    raise(c.signal);
                }
            },
            testing::KilledBySignal(c.signal), "");
        const std::vector<std::string> names = Names(scratch.Path());
        if (c.hiddenLeft) {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_TRUE(names[0].starts_with(".out.txt.")) << names[0];
        } else {
            EXPECT_EQ(names, std::vector<std::string>{});
        }
    }
}

} // namespace
