// Whether the display server the environment names answers, asked before SDL connects: the
// connection set-up of its protocol done by hand, with a deadline. SDL's drivers wait for that
// answer for ever (a stopped X server, a dead SSH forward, a socket nobody reads), where the
// program must say which display does not answer and end.
//
// Limitations: an X display on this machine (":N", "unix:N", with or without a screen number)
// is looked for at its socket, abstract or in /tmp/.X11-unix, and "host:N" over TCP at port
// 6000+N; other forms only the X library can try, and are taken to answer. The set-up carries
// the MIT-MAGIC-COOKIE-1 of the X authority file, as the X library's would (an SSH forward
// refuses, and says so on the terminal, a set-up without the cookie it handed out); other kinds
// of authorisation are not sent. The answer's header must be the protocol's (a refusal of the
// connection counts as an answer: SDL then says why); a server that sends anything else, or
// closes the connection first, would hold SDL's driver for ever or fail it without a reason.
// Only the header is read. The host's name is looked up without a deadline.
//
// Dependencies: POSIX sockets and poll.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class DisplayAnswer {
    Answers,     // the server answered the set-up, or cannot be asked
    Unreachable, // no server takes a connection there, or it closed it without answering
    Silent,      // the server took the connection and said nothing before the deadline
    NotAServer,  // something took the connection but did not answer in the protocol
};

// A connection to a display server, closed when it goes.
class DisplayConnection {
public:
    DisplayConnection() = default;
    explicit DisplayConnection(int descriptor) : descriptor_(descriptor) {}
    ~DisplayConnection();
    DisplayConnection(DisplayConnection&& other) noexcept : descriptor_(other.descriptor_)
    {
        other.descriptor_ = -1;
    }
    DisplayConnection& operator=(DisplayConnection&& other) noexcept;
    int Descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
};

struct DisplayProbe {
    DisplayAnswer answer = DisplayAnswer::Answers;
    std::string reason; // for Unreachable and NotAServer: why, e.g. "Connection refused"
    // For a server that answered, the probe's connection, the rest of its answer unread: hold it
    // until the real connection is made. An X server whose last client leaves resets itself,
    // and a connection made while it does (more likely the busier the machine) fails.
    DisplayConnection held;
};

// The X server at an X display name (DISPLAY's value).
DisplayProbe ProbeXServer(std::string_view display, std::chrono::milliseconds deadline);

// How the X authority file names a machine: this one by its host name, another by its address.
enum class XAddressFamily : std::uint16_t { Internet = 0, Internet6 = 6, Local = 256 };

inline constexpr std::string_view XCookieName = "MIT-MAGIC-COOKIE-1";

// The cookie an X authority file's contents hold for display `number` (its digits) at the
// address, or for any address; empty when there is none.
std::string FindXCookie(std::string_view authority, XAddressFamily family, std::string_view address,
                        std::string_view number);

// The Wayland compositor at WAYLAND_DISPLAY's value: a socket's name in `runtimeFolder`
// (XDG_RUNTIME_DIR), or an absolute path.
DisplayProbe ProbeWaylandCompositor(std::string_view display, std::string_view runtimeFolder,
                                    std::chrono::milliseconds deadline);

} // namespace platform
