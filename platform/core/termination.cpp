#include "platform/core/termination.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int TerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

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

void HandOnSignals()
{
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = read(signalPipe[0], &number, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != 1) {
            return;
        }
        const std::lock_guard lock(listenerCall);
        const TerminationListener listener = currentListener.load();
        if (listener == nullptr) {
            EndBy(number);
        }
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

} // namespace platform
