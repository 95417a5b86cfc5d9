// The program itself, started on a display server that takes the connection and never answers
// (a stopped X server, a silent Wayland socket): left alone, the start ends within the deadline
// with exit code 1 and a line naming the variable; Ctrl-C, kill and a hang-up end it at once,
// by their signal, while it waits for the answer.
#include "tests/platform/sdl/fake_display_server.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using test_support::FakeDisplayServer;
using namespace std::chrono_literals;

// Far beyond the answer's deadline and a prompt end alike: only a hang goes past it.
constexpr auto Hang = 10s;

using Behaviour = FakeDisplayServer::Behaviour;

struct StartCase {
    const char* name;
    bool wayland; // else X
    int signal;   // 0: none sent
    Behaviour behaviour = Behaviour::Silent;
    const char* answer = ""; // what the server answers, as it answers
    const char* line = " did not answer within 5 seconds\n";
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

// A display that keeps silent, answers with junk or closes the connection at once.
class ProgramOnADisplayThatIsNone : public testing::TestWithParam<StartCase> {};

TEST_P(ProgramOnADisplayThatIsNone, EndsWithinTheDeadlineOrAtOnceOnASignal)
{
    const StartCase& c = GetParam();
    const test_support::ScratchFolder scratch;
    const FakeDisplayServer server =
        c.wayland ? FakeDisplayServer(c.behaviour, scratch / "wayland-9", std::string(c.answer))
                  : FakeDisplayServer(c.behaviour, std::string(c.answer));
    const std::string errors = (scratch / "errors").string();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        unsetenv("SDL_VIDEODRIVER");
        unsetenv(c.wayland ? "DISPLAY" : "WAYLAND_DISPLAY");
        setenv(c.wayland ? "WAYLAND_DISPLAY" : "DISPLAY", c.wayland ? "wayland-9" : server.Display().c_str(),
               1);
        setenv("XDG_RUNTIME_DIR", scratch.Path().c_str(), 1);
        const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, STDERR_FILENO);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        execl(LUMIBLEND_PROGRAM, LUMIBLEND_PROGRAM, scratch.Path().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    if (c.signal != 0) {
        while (!server.ConnectionWaiting() && std::chrono::steady_clock::now() - start < Hang) {
            std::this_thread::sleep_for(10ms);
        }
        kill(child, c.signal);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > Hang) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "still running after " << Hang.count() << " s";
        }
        std::this_thread::sleep_for(10ms);
    }
    std::ifstream file(errors);
    std::stringstream text;
    text << file.rdbuf();
    if (c.signal != 0) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "status " << status << ": " << text.str();
        return;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    const std::string named =
        c.wayland ? "WAYLAND_DISPLAY='wayland-9'" : "DISPLAY='" + server.Display() + "'";
    EXPECT_NE(text.str().find(named + c.line), std::string::npos) << text.str();
}

constexpr const char* Junk = "HTTP/1.1 400 Bad Request\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    , ProgramOnADisplayThatIsNone,
    testing::Values(
        StartCase{"X", false, 0}, StartCase{"XThenSIGINT", false, SIGINT},
        StartCase{"XThenSIGTERM", false, SIGTERM}, StartCase{"XThenSIGHUP", false, SIGHUP},
        StartCase{"Wayland", true, 0}, StartCase{"WaylandThenSIGTERM", true, SIGTERM},
        StartCase{"XJunk", false, 0, Behaviour::Answers, Junk,
                  " did not answer as an X server (its answer is not of the protocol)\n"},
        StartCase{"XClosing", false, 0, Behaviour::Closes, "",
                  " did not answer as an X server (it closed the connection without an answer)\n"},
        StartCase{"WaylandJunk", true, 0, Behaviour::Answers, Junk,
                  " did not answer as a Wayland compositor (its answer is not of the protocol)\n"},
        StartCase{"WaylandClosing", true, 0, Behaviour::Closes, "",
                  " did not answer as a Wayland compositor (it closed the connection without an answer)\n"}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

} // namespace
