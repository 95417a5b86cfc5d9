#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// The probe's WinMain answers 42 when it got the program's module, no previous instance, the
// arguments after the program's name and SW_SHOWDEFAULT, on the screen the program links, with
// standard input, output and error open and SIGPIPE ignored; any other code names the first
// thing that was wrong.
int ProbeExitCode(const std::string& redirections)
{
    const std::string command = std::string("'") + STARTUP_PROBE + "' one two " + redirections;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << redirections;
    return WEXITSTATUS(status);
}

TEST(Startup, HandsWinMainItsArgumentsAndMakesItsResultTheExitCode)
{
    EXPECT_EQ(ProbeExitCode(""), 42);
}

// A closed standard descriptor is open again (on /dev/null) by the time WinMain runs.
TEST(Startup, OpensWhateverStandardDescriptorWasClosed)
{
    for (const char* closed : {"<&-", ">&-", "2>&-", ">&- 2>&-", "<&- >&- 2>&-"}) {
        EXPECT_EQ(ProbeExitCode(closed), 42) << closed;
    }
}

} // namespace
