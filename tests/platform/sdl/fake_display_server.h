// A display server's socket that the tests control: it takes connections and never answers (a
// stopped X server, a dead forward), or answers each with the bytes given and closes it, or
// closes each at once. By default it answers as its protocol would: an X server refusing the
// connection, a Wayland compositor with the header of its registry's first global. On an X display number of its own in the abstract namespace, where no
// real server is, or at a path (a Wayland socket).
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

class FakeDisplayServer {
public:
    enum class Behaviour { Silent, Answers, Closes };

    // An X display ":N" of its own, N found free.
    explicit FakeDisplayServer(Behaviour behaviour, std::string answer = XRefusal())
        : behaviour_(behaviour), answer_(std::move(answer))
    {
        for (int number = 4000 + getpid() % 1000; number < 6000 && listening_ < 0; ++number) {
            if (Listen("/tmp/.X11-unix/X" + std::to_string(number), true)) {
                display_ = ":" + std::to_string(number);
            }
        }
        Serve();
    }

    // A socket at a path: a Wayland compositor's.
    FakeDisplayServer(Behaviour behaviour, const std::filesystem::path& path,
                      std::string answer = WaylandGlobal())
        : behaviour_(behaviour), answer_(std::move(answer))
    {
        Listen(path.string(), false);
        Serve();
    }

    ~FakeDisplayServer()
    {
        stopping_ = true;
        if (server_.joinable()) {
            server_.join();
        }
        if (listening_ >= 0) {
            close(listening_);
        }
    }
    FakeDisplayServer(const FakeDisplayServer&) = delete;
    FakeDisplayServer& operator=(const FakeDisplayServer&) = delete;

    // "no" as the reason, most significant byte first: status 0, the reason's length, protocol
    // 11.0, one word of reason.
    static std::string XRefusal() { return std::string("\0\x02\0\x0b\0\0\0\x01no\0\0", 12); }
    // wl_registry (object 2) .global (event 0), 24 bytes, in the machine's own order.
    static std::string WaylandGlobal()
    {
        const std::uint32_t header[2] = {2, 24u << 16};
        return std::string(reinterpret_cast<const char*>(header), sizeof header) + std::string(16, '\0');
    }

    // The X display's name, for DISPLAY.
    const std::string& Display() const { return display_; }

    // What the last connection answered sent first.
    std::string LastRequest() const
    {
        const std::lock_guard lock(requestLock_);
        return request_;
    }

    // Whether a connection is waiting to be taken: for a silent server, that the program has
    // reached it and waits for its answer.
    bool ConnectionWaiting() const
    {
        pollfd watched{listening_, POLLIN, 0};
        return poll(&watched, 1, 0) == 1;
    }

private:
    bool Listen(const std::string& path, bool abstract)
    {
        const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            listen(descriptor, 16) != 0) {
            close(descriptor);
            return false;
        }
        listening_ = descriptor;
        return true;
    }

    void Serve()
    {
        if (listening_ < 0) {
            ADD_FAILURE() << "no socket to listen on";
            return;
        }
        if (behaviour_ == Behaviour::Silent) {
            return; // connections wait in the queue, never taken
        }
        server_ = std::thread([this] {
            while (!stopping_) {
                pollfd watched{listening_, POLLIN, 0};
                if (poll(&watched, 1, 20) != 1) {
                    continue;
                }
                const int connection = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) {
                    continue;
                }
                if (behaviour_ == Behaviour::Answers) {
                    char request[256];
                    const ssize_t got = recv(connection, request, sizeof request, 0);
                    {
                        const std::lock_guard lock(requestLock_);
                        request_.assign(request, got > 0 ? static_cast<std::size_t>(got) : 0);
                    }
                    [[maybe_unused]] const ssize_t sent =
                        send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
                }
                close(connection);
            }
        });
    }

    Behaviour behaviour_;
    std::string answer_;
    int listening_ = -1;
    std::string display_;
    mutable std::mutex requestLock_;
    std::string request_;
    std::atomic<bool> stopping_ = false;
    std::thread server_;
};

} // namespace test_support
