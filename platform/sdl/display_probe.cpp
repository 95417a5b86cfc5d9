#include "platform/sdl/display_probe.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include <cstdlib>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

using Connection = DisplayConnection;

// Milliseconds left until `end`, for poll: never negative.
int MillisecondsUntil(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the events on the descriptor until `end`; false when the deadline passed first.
bool WaitFor(int descriptor, short events, Clock::time_point end)
{
    for (;;) {
        pollfd watched{descriptor, events, 0};
        const int ready = poll(&watched, 1, MillisecondsUntil(end));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A probe that answered with no connection to hold.
DisplayProbe Verdict(DisplayAnswer answer, std::string reason)
{
    DisplayProbe probe;
    probe.answer = answer;
    probe.reason = std::move(reason);
    return probe;
}

DisplayProbe Unreachable(int error)
{
    return Verdict(DisplayAnswer::Unreachable, std::strerror(error));
}

// Connects a non-blocking socket to an address within the deadline; nothing on success.
std::optional<DisplayProbe> Connect(int descriptor, const sockaddr* address, socklen_t length,
                                    Clock::time_point end)
{
    if (connect(descriptor, address, length) == 0) {
        return std::nullopt;
    }
    if (errno == EAGAIN) {
        // A local socket whose queue of connections is full: its server takes none.
        return Verdict(DisplayAnswer::Silent, {});
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        return Unreachable(errno);
    }
    if (!WaitFor(descriptor, POLLOUT, end)) {
        return Verdict(DisplayAnswer::Silent, {});
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
    }
    if (error != 0) {
        return Unreachable(error);
    }
    return std::nullopt;
}

// What a protocol's answer must start with: its header's size, and whether a header is one.
struct AnswerHeader {
    std::size_t size;
    bool (*valid)(const unsigned char* header);
};

// Sends the first request of the protocol's set-up and reads the header of the answer within
// the deadline: a server that sends anything else, or closes the connection or falls silent
// inside the header, is not the server the name promises.
DisplayProbe AskForAnswer(Connection& connection, const void* request, std::size_t size,
                          const AnswerHeader& expected, Clock::time_point end)
{
    const int descriptor = connection.Descriptor();
    // A connection taken and closed again fails the sending or the reading.
    const auto closed = [](int error) { return error == EPIPE || error == ECONNRESET; };
    constexpr const char* ClosedAtOnce = "it closed the connection without an answer";
    if (send(descriptor, request, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        return closed(errno) ? Verdict(DisplayAnswer::NotAServer, ClosedAtOnce) : Unreachable(errno);
    }
    unsigned char header[16] = {};
    std::size_t got = 0;
    while (got < expected.size) {
        if (!WaitFor(descriptor, POLLIN, end)) {
            return Verdict(got == 0 ? DisplayAnswer::Silent : DisplayAnswer::NotAServer,
                           "it stopped inside its answer");
        }
        const ssize_t read = recv(descriptor, header + got, expected.size - got, MSG_DONTWAIT);
        if (read > 0) {
            got += static_cast<std::size_t>(read);
        } else if (read == 0 || closed(errno)) {
            return Verdict(DisplayAnswer::NotAServer,
                           got == 0 ? ClosedAtOnce : "it closed the connection inside its answer");
        } else if (errno != EAGAIN && errno != EINTR) {
            return Unreachable(errno);
        }
    }
    if (!expected.valid(header)) {
        return Verdict(DisplayAnswer::NotAServer, "its answer is not of the protocol");
    }
    DisplayProbe answered;
    answered.held = std::move(connection);
    return answered;
}

// A connection to a socket of this machine, and the answer to the request sent on it.
DisplayProbe AskLocalSocket(std::string_view path, bool abstract, const void* request, std::size_t size,
                            const AnswerHeader& expected, Clock::time_point end)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
    if (offset + path.size() > sizeof address.sun_path) {
        return Unreachable(ENAMETOOLONG);
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    Connection connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (connection.Descriptor() < 0) {
        return {}; // nothing to ask with: SDL tries
    }
    if (std::optional<DisplayProbe> failed =
            Connect(connection.Descriptor(), reinterpret_cast<const sockaddr*>(&address), length, end)) {
        return std::move(*failed);
    }
    return AskForAnswer(connection, request, size, expected, end);
}

// The X authority file the X library reads.
std::string XAuthorityContents()
{
    const char* named = std::getenv("XAUTHORITY");
    const char* home = std::getenv("HOME");
    const std::string path = named != nullptr && named[0] != '\0' ? named
                             : home != nullptr                    ? std::string(home) + "/.Xauthority"
                                                                  : std::string();
    std::string contents;
    const int file = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return contents;
    }
    // A real one holds a few entries; a huge one is not read whole.
    char buffer[4096];
    for (ssize_t got; contents.size() < (1u << 20) && (got = read(file, buffer, sizeof buffer)) > 0;) {
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    close(file);
    return contents;
}

std::string LocalHostName()
{
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

// The X protocol's set-up request, most significant byte first: protocol 11.0, with the
// cookie the X library would send, if there is one. A server that wants another still
// answers, with a refusal.
std::string XSetUpRequest(XAddressFamily family, std::string_view address, std::string_view number)
{
    const std::string cookie = FindXCookie(XAuthorityContents(), family, address, number);
    const std::string_view name = cookie.empty() ? std::string_view() : XCookieName;
    const auto pair = [](std::size_t value) {
        return std::string{static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
    };
    const auto padded = [](std::string_view text) {
        return std::string(text) + std::string((4 - text.size() % 4) % 4, '\0');
    };
    return std::string{'B', '\0'} + pair(11) + pair(0) + pair(name.size()) + pair(cookie.size()) + pair(0) +
           padded(name) + padded(cookie);
}

// The X set-up's answer starts with eight bytes: the status (0 refused, 1 accepted, 2 more
// authentication wanted), the length of a refusal's reason, the protocol's version, and the
// length of what follows in four-byte units, most significant byte first as the request asked.
// A refusal's reason fills what follows, padded to four bytes; an acceptance has at least its
// fixed 32 bytes after the header.
bool IsXSetUpAnswer(const unsigned char* header)
{
    const unsigned status = header[0];
    const unsigned major = header[2] << 8 | header[3];
    const unsigned following = 4 * (header[6] << 8 | header[7]);
    switch (status) {
    case 0: return major == 11 && following >= header[1] && following < header[1] + 4u;
    case 1: return major == 11 && following >= 32;
    case 2: return true;
    default: return false;
    }
}
constexpr AnswerHeader XSetUpAnswer{8, IsXSetUpAnswer};

DisplayProbe AskXServerOverTcp(const std::string& host, std::string_view number, Clock::time_point end)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(6000 + std::stoi(std::string(number)));
    if (const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0) {
        return Verdict(DisplayAnswer::Unreachable, gai_strerror(error));
    }
    DisplayProbe probe = Unreachable(ECONNREFUSED);
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        Connection connection(socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                     address->ai_protocol));
        if (connection.Descriptor() < 0) {
            continue;
        }
        std::optional<DisplayProbe> failed =
            Connect(connection.Descriptor(), address->ai_addr, address->ai_addrlen, end);
        if (failed) {
            probe = std::move(*failed);
        } else {
            // The X library names this machine by its host name, as for its local socket, when
            // it reaches it over the loopback; another by its address.
            std::string request;
            if (address->ai_family == AF_INET) {
                const auto* internet = reinterpret_cast<const sockaddr_in*>(address->ai_addr);
                const std::string bytes(reinterpret_cast<const char*>(&internet->sin_addr), 4);
                request = ntohl(internet->sin_addr.s_addr) >> 24 == 127
                              ? XSetUpRequest(XAddressFamily::Local, LocalHostName(), number)
                              : XSetUpRequest(XAddressFamily::Internet, bytes, number);
            } else {
                const auto* internet = reinterpret_cast<const sockaddr_in6*>(address->ai_addr);
                const std::string bytes(reinterpret_cast<const char*>(&internet->sin6_addr), 16);
                request = IN6_IS_ADDR_LOOPBACK(&internet->sin6_addr)
                              ? XSetUpRequest(XAddressFamily::Local, LocalHostName(), number)
                              : XSetUpRequest(XAddressFamily::Internet6, bytes, number);
            }
            probe = AskForAnswer(connection, request.data(), request.size(), XSetUpAnswer, end);
        }
        if (probe.answer != DisplayAnswer::Unreachable) {
            break;
        }
    }
    freeaddrinfo(found);
    return probe;
}

} // namespace

DisplayConnection::~DisplayConnection()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

DisplayConnection& DisplayConnection::operator=(DisplayConnection&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

DisplayProbe ProbeXServer(std::string_view display, std::chrono::milliseconds deadline)
{
    const Clock::time_point end = Clock::now() + deadline;
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    std::string_view host = display.substr(0, colon);
    const std::string_view number = display.substr(colon + 1).substr(0, display.substr(colon + 1).find('.'));
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string_view::npos ||
        host.find_first_of(":/[") != std::string_view::npos) {
        return {};
    }
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::string(number);
        const std::string request = XSetUpRequest(XAddressFamily::Local, LocalHostName(), number);
        // The abstract socket first, as the X library tries it; then the file.
        DisplayProbe abstract = AskLocalSocket(path, true, request.data(), request.size(), XSetUpAnswer, end);
        if (abstract.answer != DisplayAnswer::Unreachable) {
            return abstract;
        }
        return AskLocalSocket(path, false, request.data(), request.size(), XSetUpAnswer, end);
    }
    return AskXServerOverTcp(std::string(host), number, end);
}

std::string FindXCookie(std::string_view authority, XAddressFamily family, std::string_view address,
                        std::string_view number)
{
    // Each entry: family, address, display number, name and data, all but the first a 16-bit
    // length and that many bytes, most significant byte first. A cut entry ends the search.
    std::size_t at = 0;
    const auto word = [&](std::uint16_t& value) {
        if (authority.size() - at < 2) {
            return false;
        }
        value = static_cast<std::uint16_t>(static_cast<unsigned char>(authority[at]) << 8 |
                                           static_cast<unsigned char>(authority[at + 1]));
        at += 2;
        return true;
    };
    const auto field = [&](std::string_view& value) {
        std::uint16_t length = 0;
        if (!word(length) || authority.size() - at < length) {
            return false;
        }
        value = authority.substr(at, length);
        at += length;
        return true;
    };
    constexpr std::uint16_t Wild = 65535;
    for (;;) {
        std::uint16_t entryFamily = 0;
        std::string_view entryAddress, entryNumber, name, data;
        if (!word(entryFamily) || !field(entryAddress) || !field(entryNumber) || !field(name) ||
            !field(data)) {
            return {};
        }
        const bool forAddress = entryFamily == Wild || (entryFamily == static_cast<std::uint16_t>(family) &&
                                                        entryAddress == address);
        if (forAddress && (entryNumber.empty() || entryNumber == number) && name == XCookieName) {
            return std::string(data);
        }
    }
}

namespace {

// A Wayland event starts with the object it is from and a word holding its size in bytes (the
// header's eight included, a whole number of words) above its opcode.
bool IsWaylandEvent(const unsigned char* header)
{
    std::uint32_t words[2];
    std::memcpy(words, header, sizeof words);
    const std::uint32_t size = words[1] >> 16;
    return (words[0] == 1 || words[0] == 2) && size >= 8 && size % 4 == 0;
}
constexpr AnswerHeader WaylandEvent{8, IsWaylandEvent};

} // namespace

DisplayProbe ProbeWaylandCompositor(std::string_view display, std::string_view runtimeFolder,
                                    std::chrono::milliseconds deadline)
{
    const Clock::time_point end = Clock::now() + deadline;
    std::string path(display);
    if (!display.starts_with('/')) {
        if (runtimeFolder.empty()) {
            return Verdict(DisplayAnswer::Unreachable, "XDG_RUNTIME_DIR is not set");
        }
        path = std::string(runtimeFolder) + "/" + path;
    }
    // wl_display (object 1) .get_registry (request 1), 12 bytes long, the registry to be object
    // 2: the compositor answers with the registry's globals, or with an error of the display.
    // Words in the machine's own order.
    const std::uint32_t getRegistry[3] = {1, (12u << 16) | 1u, 2};
    return AskLocalSocket(path, false, getRegistry, sizeof getRegistry, WaylandEvent, end);
}

} // namespace platform
