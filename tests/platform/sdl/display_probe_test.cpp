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
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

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
    {"closes", Behaviour::Closes, DisplayAnswer::NotAServer},
    {"silent", Behaviour::Silent, DisplayAnswer::Silent},
};

std::string Bytes(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Only an answer in the X protocol is one: a refusal, an acceptance or a request for more
// authentication, each with the length its kind has; junk, or a connection closed at once or
// inside the header, is something else on the X server's socket. Only an answer's connection is
// kept.
TEST(ProbeXServer, TellsAnAnswerFromSilenceFromJunkAndFromAClosedConnection)
{
    const struct {
        const char* name;
        Behaviour behaviour;
        std::string answer;
        DisplayAnswer verdict;
    } cases[] = {
        {"a refusal", Behaviour::Answers, FakeDisplayServer::XRefusal(), DisplayAnswer::Answers},
        {"an acceptance", Behaviour::Answers, Bytes({1, 0, 0, 11, 0, 0, 0, 8}), DisplayAnswer::Answers},
        {"more authentication", Behaviour::Answers, Bytes({2, 0, 0, 0, 0, 0, 0, 2}), DisplayAnswer::Answers},
        {"junk", Behaviour::Answers, "HTTP/1.1 400 Bad Request\r\n\r\n", DisplayAnswer::NotAServer},
        {"another status", Behaviour::Answers, Bytes({3, 0, 0, 11, 0, 0, 0, 8}), DisplayAnswer::NotAServer},
        {"another protocol", Behaviour::Answers, Bytes({1, 0, 0, 10, 0, 0, 0, 8}), DisplayAnswer::NotAServer},
        {"an acceptance too short", Behaviour::Answers, Bytes({1, 0, 0, 11, 0, 0, 0, 7}),
         DisplayAnswer::NotAServer},
        {"a refusal longer than its reason", Behaviour::Answers, Bytes({0, 2, 0, 11, 0, 0, 0, 2}),
         DisplayAnswer::NotAServer},
        {"a refusal shorter than its reason", Behaviour::Answers, Bytes({0, 5, 0, 11, 0, 0, 0, 1}),
         DisplayAnswer::NotAServer},
        {"closed inside the header", Behaviour::Answers, Bytes({1, 0, 0, 11}), DisplayAnswer::NotAServer},
        {"closed at once", Behaviour::Closes, "", DisplayAnswer::NotAServer},
        {"silent", Behaviour::Silent, "", DisplayAnswer::Silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeDisplayServer server(c.behaviour, c.answer);
        for (const std::string& name :
             {server.Display(), server.Display() + ".0", "unix" + server.Display()}) {
            const platform::DisplayProbe probe = platform::ProbeXServer(name, Deadline);
            EXPECT_EQ(probe.answer, c.verdict) << name;
            // Held open while the real connection is made, so the server keeps a client.
            EXPECT_EQ(probe.held.Descriptor() >= 0, c.verdict == DisplayAnswer::Answers) << name;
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

// An X authority file's entries, as xauth writes them.
std::string AuthorityEntry(std::uint16_t family, std::string_view address, std::string_view number,
                           std::string_view name, std::string_view data)
{
    const auto counted = [](std::string_view text) {
        return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xFF)} +
               std::string(text);
    };
    return std::string{static_cast<char>(family >> 8), static_cast<char>(family & 0xFF)} + counted(address) +
           counted(number) + counted(name) + counted(data);
}

TEST(FindXCookie, TakesTheFirstMagicCookieForTheDisplayAtThisAddressOrAnyAddress)
{
    using platform::XAddressFamily;
    constexpr std::uint16_t Local = 256, Wild = 65535;
    const std::string otherHost = AuthorityEntry(Local, "elsewhere", "7", "MIT-MAGIC-COOKIE-1", "other-host");
    const std::string otherDisplay =
        AuthorityEntry(Local, "here", "8", "MIT-MAGIC-COOKIE-1", "other-display");
    const std::string otherKind = AuthorityEntry(Local, "here", "7", "XDM-AUTHORIZATION-1", "other-kind");
    const std::string ours = AuthorityEntry(Local, "here", "7", "MIT-MAGIC-COOKIE-1", "ours");
    const std::string wild = AuthorityEntry(Wild, "", "7", "MIT-MAGIC-COOKIE-1", "wild");
    const std::string anyNumber = AuthorityEntry(Local, "here", "", "MIT-MAGIC-COOKIE-1", "any-number");
    const struct {
        const char* name;
        std::string authority;
        std::string cookie;
    } cases[] = {
        {"only others", otherHost + otherDisplay + otherKind, ""},
        {"ours after others", otherHost + otherDisplay + otherKind + ours, "ours"},
        {"any address", otherHost + wild + ours, "wild"},
        {"any display", anyNumber + ours, "any-number"},
        {"cut short", ours.substr(0, ours.size() - 1), ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FindXCookie(c.authority, XAddressFamily::Local, "here", "7"), c.cookie) << c.name;
    }
}

// The set-up asks with the cookie, as the X library would: an SSH forward refuses one without.
TEST(ProbeXServer, SendsTheCookieOfTheXAuthorityFile)
{
    const test_support::ScratchFolder scratch;
    const FakeDisplayServer server(Behaviour::Answers);
    const std::string number = server.Display().substr(1);
    const std::string cookie = "0123456789abcdef";
    std::ofstream(scratch / "authority") << AuthorityEntry(65535, "", number, "MIT-MAGIC-COOKIE-1", cookie);
    const char* before = std::getenv("XAUTHORITY");
    const std::string kept = before != nullptr ? before : "";
    setenv("XAUTHORITY", (scratch / "authority").c_str(), 1);
    EXPECT_EQ(platform::ProbeXServer(server.Display(), Deadline).answer, DisplayAnswer::Answers);
    if (before != nullptr) {
        setenv("XAUTHORITY", kept.c_str(), 1);
    } else {
        unsetenv("XAUTHORITY");
    }
    const std::string request = server.LastRequest();
    // 'B', protocol 11.0, the name's and the cookie's lengths, then each padded to four bytes.
    const std::string expected = std::string("B\0\0\x0b\0\0\0\x12\0\x10\0\0", 12) + "MIT-MAGIC-COOKIE-1" +
                                 std::string(2, '\0') + cookie;
    EXPECT_EQ(request, expected);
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
    // Junk, or an event from an object the request did not name.
    for (const std::string& junk : {std::string("HTTP/1.1 400 Bad Request\r\n\r\n"), std::string(12, '\0')}) {
        const FakeDisplayServer server(Behaviour::Answers, runtime / "wayland-test", junk);
        EXPECT_EQ(platform::ProbeWaylandCompositor("wayland-test", runtime.Path().string(), Deadline).answer,
                  DisplayAnswer::NotAServer);
        std::filesystem::remove(runtime / "wayland-test");
    }
    EXPECT_EQ(platform::ProbeWaylandCompositor("wayland-absent", runtime.Path().string(), Deadline).answer,
              DisplayAnswer::Unreachable);
    EXPECT_EQ(platform::ProbeWaylandCompositor("wayland-test", "", Deadline).answer,
              DisplayAnswer::Unreachable);
}

} // namespace
