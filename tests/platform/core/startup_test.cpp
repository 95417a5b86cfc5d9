#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// The probe's WinMain answers 42 when it got the program's module, no previous instance, the
// arguments after the program's name and SW_SHOWDEFAULT, on the screen the program links; any
// other code names the first thing that was wrong.
TEST(Startup, HandsWinMainItsArgumentsAndMakesItsResultTheExitCode)
{
    const std::string command = std::string("'") + STARTUP_PROBE + "' one two";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

} // namespace
