#include "platform/sdl/display_probe.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// One connection, closed when it goes.
class Connection {
public:
    explicit Connection(int descriptor) : descriptor_(descriptor) {}
    ~Connection()
    {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int Descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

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

DisplayProbe Unreachable(int error)
{
    return {DisplayAnswer::Unreachable, std::strerror(error)};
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
        return DisplayProbe{DisplayAnswer::Silent, {}};
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        return Unreachable(errno);
    }
    if (!WaitFor(descriptor, POLLOUT, end)) {
        return DisplayProbe{DisplayAnswer::Silent, {}};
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

// Sends the first request of the protocol's set-up and waits for the first byte of the answer.
DisplayProbe AskForAnswer(int descriptor, const void* request, std::size_t size, Clock::time_point end)
{
    if (send(descriptor, request, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        return Unreachable(errno);
    }
    if (!WaitFor(descriptor, POLLIN, end)) {
        return {DisplayAnswer::Silent, {}};
    }
    char first = 0;
    const ssize_t got = recv(descriptor, &first, 1, MSG_DONTWAIT);
    if (got == 1) {
        return {};
    }
    if (got == 0) {
        return {DisplayAnswer::Unreachable, "the connection was closed without an answer"};
    }
    return Unreachable(errno);
}

// A connection to a socket of this machine, and the answer to the request sent on it.
DisplayProbe AskLocalSocket(std::string_view path, bool abstract, const void* request, std::size_t size,
                            Clock::time_point end)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
    if (offset + path.size() > sizeof address.sun_path) {
        return Unreachable(ENAMETOOLONG);
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const Connection connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (connection.Descriptor() < 0) {
        return {}; // nothing to ask with: SDL tries
    }
    if (auto failed =
            Connect(connection.Descriptor(), reinterpret_cast<const sockaddr*>(&address), length, end)) {
        return *failed;
    }
    return AskForAnswer(connection.Descriptor(), request, size, end);
}

DisplayProbe AskTcpServer(const std::string& host, int port, const void* request, std::size_t size,
                          Clock::time_point end)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0) {
        return {DisplayAnswer::Unreachable, gai_strerror(error)};
    }
    DisplayProbe probe = Unreachable(ECONNREFUSED);
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const Connection connection(socket(
            address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol));
        if (connection.Descriptor() < 0) {
            continue;
        }
        const std::optional<DisplayProbe> failed =
            Connect(connection.Descriptor(), address->ai_addr, address->ai_addrlen, end);
        probe = failed ? *failed : AskForAnswer(connection.Descriptor(), request, size, end);
        if (probe.answer != DisplayAnswer::Unreachable) {
            break;
        }
    }
    freeaddrinfo(found);
    return probe;
}

// The X protocol's set-up request, most significant byte first: protocol 11.0, no
// authorisation. A server that wants one still answers, with a refusal.
constexpr unsigned char XSetUpRequest[12] = {'B', 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0};

} // namespace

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
        // The abstract socket first, as the X library tries it; then the file.
        const DisplayProbe abstract = AskLocalSocket(path, true, XSetUpRequest, sizeof XSetUpRequest, end);
        if (abstract.answer != DisplayAnswer::Unreachable) {
            return abstract;
        }
        return AskLocalSocket(path, false, XSetUpRequest, sizeof XSetUpRequest, end);
    }
    return AskTcpServer(std::string(host), 6000 + std::stoi(std::string(number)), XSetUpRequest,
                        sizeof XSetUpRequest, end);
}

DisplayProbe ProbeWaylandCompositor(std::string_view display, std::string_view runtimeFolder,
                                    std::chrono::milliseconds deadline)
{
    const Clock::time_point end = Clock::now() + deadline;
    std::string path(display);
    if (!display.starts_with('/')) {
        if (runtimeFolder.empty()) {
            return {DisplayAnswer::Unreachable, "XDG_RUNTIME_DIR is not set"};
        }
        path = std::string(runtimeFolder) + "/" + path;
    }
    // wl_display (object 1) .sync (request 0), 12 bytes long, its callback to be object 2: the
    // compositor answers with the callback's done event. Words in the machine's own order.
    const std::uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
    return AskLocalSocket(path, false, sync, sizeof sync, end);
}

} // namespace platform
