// Asking a display server whether it answers, before SDL would wait for it for ever: against
// sockets of the test's own that answer, close or keep silent. Deadlines here are short, and
// only the verdict is checked.
#include "platform/sdl/display_probe.h"

#include "tests/platform/sdl/fake_display_server.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

using platform::DisplayAnswer;
using test_support::FakeDisplayServer;
using Behaviour = FakeDisplayServer::Behaviour;

constexpr std::chrono::milliseconds Deadline{300};

const struct ServerCase {
    const char* name;
    Behaviour behaviour;
    DisplayAnswer answer;
} ServerCases[] = {
    {"answers", Behaviour::Answers, DisplayAnswer::Answers},
    {"closes", Behaviour::Closes, DisplayAnswer::Unreachable},
    {"silent", Behaviour::Silent, DisplayAnswer::Silent},
};

TEST(ProbeXServer, TellsAnAnswerFromSilenceAndFromAClosedConnection)
{
    for (const ServerCase& c : ServerCases) {
        SCOPED_TRACE(c.name);
        const FakeDisplayServer server(c.behaviour);
        for (const std::string& name :
             {server.Display(), server.Display() + ".0", "unix" + server.Display()}) {
            EXPECT_EQ(platform::ProbeXServer(name, Deadline).answer, c.answer) << name;
        }
    }
}

TEST(ProbeXServer, NoServerIsUnreachableAndFormsItCannotAskAreLeftToTheXLibrary)
{
    EXPECT_EQ(platform::ProbeXServer(":59999", Deadline).answer, DisplayAnswer::Unreachable);
    const struct {
        const char* display;
        DisplayAnswer answer;
    } cases[] = {
        {"no-colon", DisplayAnswer::Answers},
        {":", DisplayAnswer::Answers},
        {":x", DisplayAnswer::Answers},
        {"/some/launchd/socket:0", DisplayAnswer::Answers},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ProbeXServer(c.display, Deadline).answer, c.answer) << c.display;
    }
}

// A host's display is asked over TCP, at port 6000+N: here one that takes connections and never
// answers, then none at all.
TEST(ProbeXServer, AHostsDisplayIsAskedOverTcp)
{
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    int number = 100;
    for (; number < 200; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
        if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
    }
    ASSERT_EQ(listen(listening, 4), 0);
    const std::string display = "127.0.0.1:" + std::to_string(number) + ".0";
    EXPECT_EQ(platform::ProbeXServer(display, Deadline).answer, DisplayAnswer::Silent);
    close(listening);
    EXPECT_EQ(platform::ProbeXServer(display, Deadline).answer, DisplayAnswer::Unreachable);
}

TEST(ProbeWaylandCompositor, FindsTheSocketInTheRuntimeFolderOrAtAnAbsolutePath)
{
    const test_support::ScratchFolder runtime;
    for (const ServerCase& c : ServerCases) {
        SCOPED_TRACE(c.name);
        const FakeDisplayServer server(c.behaviour, runtime / "wayland-test");
        EXPECT_EQ(platform::ProbeWaylandCompositor("wayland-test", runtime.Path().string(), Deadline).answer,
                  c.answer);
        EXPECT_EQ(
            platform::ProbeWaylandCompositor((runtime / "wayland-test").string(), "/nonexistent", Deadline)
                .answer,
            c.answer);
        std::filesystem::remove(runtime / "wayland-test");
    }
    EXPECT_EQ(platform::ProbeWaylandCompositor("wayland-absent", runtime.Path().string(), Deadline).answer,
              DisplayAnswer::Unreachable);
    EXPECT_EQ(platform::ProbeWaylandCompositor("wayland-test", "", Deadline).answer,
              DisplayAnswer::Unreachable);
}

} // namespace
