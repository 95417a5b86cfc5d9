#include "platform/startup/termination.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int TerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// How long the program has to take the close request a signal made. Past that it is not coming
// back (a display server that stopped, a disk that hangs), and the signal ends it at once.
constexpr std::chrono::milliseconds AnswerTime{3000};

// The handler hands a signal to the listener's thread through this pipe: the one thing a
// handler may safely do with it.
int signalPipe[2] = {-1, -1};
std::atomic<TerminationListener> currentListener{nullptr};
static_assert(std::atomic<TerminationListener>::is_always_lock_free, "read in a signal handler");
// Held while the listener is called, so that one replaced is not called afterwards.
std::mutex listenerCall;

// The process ends as the signal's default would end it, so whoever started the program sees
// which signal it was.
[[noreturn]] void EndBy(int signal)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal); // a signal whose default is to end the process does not come back
}

extern "C" void OnTerminatingSignal(int signal)
{
    if (currentListener.load() == nullptr) {
        EndBy(signal);
    }
    const int savedError = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds requests enough.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &number, 1);
    errno = savedError;
}

// The next signal's number from the pipe; 0 when none came within `wait` (negative: no limit),
// -1 when the pipe can be read no more.
int NextSignal(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int timeout = -1;
        if (wait.count() >= 0) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        pollfd readable{signalPipe[0], POLLIN, 0};
        const int ready = poll(&readable, 1, timeout);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return ready;
        }
        unsigned char number = 0;
        const ssize_t got = read(signalPipe[0], &number, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got == 1 ? number : -1;
    }
}

// Set when a signal has been made a close request, cleared when the program takes it.
std::atomic<bool> requestUntaken{false};

// The first signal is the listener's to make a close request of. A signal while that request is
// still untaken, or the request left untaken for AnswerTime, means the program cannot answer
// (its thread is stuck in a display server that stopped, a disk that hangs): the process ends at
// once, as a second Ctrl-C ends a careful command-line tool.
void HandOnSignals()
{
    int untaken = 0; // the signal whose request waits to be taken; 0 for none
    for (;;) {
        const int number = NextSignal(untaken != 0 ? AnswerTime : std::chrono::milliseconds{-1});
        if (number < 0) {
            return;
        }
        if (untaken != 0 && !requestUntaken.load()) {
            untaken = 0;
        }
        if (untaken != 0) {
            _exit(128 + (number != 0 ? number : untaken));
        }
        if (number == 0) {
            continue;
        }
        const std::lock_guard lock(listenerCall);
        const TerminationListener listener = currentListener.load();
        if (listener == nullptr) {
            EndBy(number);
        }
        requestUntaken = true;
        untaken = number;
        listener();
    }
}

// False when the pipe cannot be had: signals then go on ending the process at once.
bool StartHandingOnSignals()
{
    if (pipe2(signalPipe, O_CLOEXEC) != 0) {
        return false;
    }
    fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    std::thread(HandOnSignals).detach();
    return true;
}

} // namespace

void CatchTerminatingSignals()
{
    for (const int signal : TerminatingSignals) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) {
            continue;
        }
        action = {};
        action.sa_handler = OnTerminatingSignal;
        sigemptyset(&action.sa_mask);
        // The program's own system calls go on as if nothing happened.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

TerminationListener ListenForTermination(TerminationListener listener)
{
    static const bool handingOn = StartHandingOnSignals();
    const std::lock_guard lock(listenerCall);
    return currentListener.exchange(handingOn ? listener : nullptr);
}

void CloseRequestTaken()
{
    requestUntaken = false;
}

} // namespace platform
