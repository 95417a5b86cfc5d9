#include "tools/output_file.h"

#include "platform/kernel/diagnostics.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tools {
namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

// What a symbolic link says, as it says it.
std::string LinkText(const std::filesystem::path& link)
{
    std::error_code failure;
    const std::filesystem::path text = std::filesystem::read_symlink(link, failure);
    return failure ? std::string("a name that cannot be read") : platform::Quoted(text.native());
}

// The temporary that a fatal signal removes, kept where a signal handler can reach it without
// allocating. Changed only with the signals blocked.
char pendingPath[PATH_MAX];
volatile sig_atomic_t pendingSet = 0;
struct sigaction previousActions[NSIG];
bool replaced[NSIG];

extern "C" void RemovePendingAndEnd(int signal)
{
    if (pendingSet) {
        unlink(pendingPath);
    }
    // The signal ends the process as it would have without us: it is delivered again, with
    // its default action, once this handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// Each signal whose default action ends the process and that a handler can catch, and what the
// temporary's cover puts in place of that default. SIGXFSZ is ignored rather than caught: the
// write past the limit then fails with EFBIG, and the tool says so as it says a full disk.
template <typename Visit>
void ForEachCoveredSignal(Visit visit)
{
    static constexpr int ending[] = {
        SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
        SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
    };
    for (const int signal : ending) {
        visit(signal, RemovePendingAndEnd);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        visit(signal, RemovePendingAndEnd);
    }
    visit(SIGXFSZ, SIG_IGN);
}

class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// Called with the signals blocked. A signal the process ignores, or handles itself, is left
// as it is: only where it would end the process is the temporary removed first.
void Cover(const std::string& path)
{
    if (pendingSet || path.size() >= sizeof pendingPath) {
        return;
    }
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    pendingSet = 1;
    ForEachCoveredSignal([](int signal, void (*action)(int)) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        replaced[signal] = current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO);
        if (replaced[signal]) {
            struct sigaction cover {};
            cover.sa_handler = action;
            sigfillset(&cover.sa_mask);
            sigaction(signal, &cover, &previousActions[signal]);
        }
    });
}

void Uncover(const std::string& path)
{
    if (!pendingSet || path != pendingPath) {
        return;
    }
    ForEachCoveredSignal([](int signal, void (*)(int)) {
        if (replaced[signal]) {
            sigaction(signal, &previousActions[signal], nullptr);
            replaced[signal] = false;
        }
    });
    pendingSet = 0;
}

} // namespace

OutputFile::~OutputFile()
{
    Discard();
}

bool OutputFile::Open(const std::filesystem::path& path)
{
    Discard();
    error_.clear();
    shown_ = path;
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0) {
        // Nothing of that name, or no folder to hold it: making the temporary tells which.
        return OpenReplacement(path, nullptr);
    }
    std::filesystem::path target = path;
    if (S_ISLNK(named.st_mode)) {
        if (stat(path.c_str(), &named) != 0) {
            const int error = errno;
            return Fail(error == ENOENT
                            ? "it is a symbolic link to " + LinkText(path) + ", which does not exist"
                            : Reason(error));
        }
        if (S_ISREG(named.st_mode)) {
            char* const resolved = realpath(path.c_str(), nullptr);
            if (resolved == nullptr) {
                return Fail(Reason(errno));
            }
            target = resolved;
            free(resolved);
        }
    }
    // Found now rather than by the rename, after all the work of making the file.
    if (S_ISDIR(named.st_mode)) {
        return Fail("it is a folder");
    }
    if (S_ISSOCK(named.st_mode)) {
        return Fail("it is a socket, which cannot be written as a file");
    }
    if (S_ISREG(named.st_mode)) {
        return OpenReplacement(target, &named);
    }
    return OpenThrough(named);
}

bool OutputFile::OpenReplacement(const std::filesystem::path& target, const struct stat* existing)
{
    std::error_code failure;
    target_ = std::filesystem::absolute(target, failure);
    if (failure) {
        return Fail(failure.message());
    }
    if (existing != nullptr && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        return Fail(Reason(errno));
    }
    std::string pattern = target_.native() + ".XXXXXX";
    {
        const SignalsBlocked blocked;
        descriptor_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor_ < 0) {
            const int error = errno;
            const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
            return Fail("cannot create a file in " + platform::Quoted(folder.native()) + ": " +
                        Reason(error));
        }
        temporary_ = pattern;
        Cover(temporary_.native());
    }
    // mkstemp makes the file readable by its owner alone; a new file gets what any new file
    // would, a replaced one what it had.
    mode_t mode = 0;
    if (existing != nullptr) {
        mode = existing->st_mode & 0777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(descriptor_, mode) != 0) {
        return Fail(Reason(errno));
    }
    return true;
}

bool OutputFile::OpenThrough(const struct stat& named)
{
    // A FIFO's open waits for a reader; without one the tool would hang before it had begun.
    const bool fifo = S_ISFIFO(named.st_mode);
    descriptor_ = open(shown_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
    if (descriptor_ < 0) {
        const int error = errno;
        return Fail(fifo && error == ENXIO ? "it is a FIFO, and no process is reading it" : Reason(error));
    }
    // What was opened must be what was looked at: a regular file put in its place meanwhile
    // would be written part by part, where it is to be replaced whole.
    struct stat opened {};
    if (fstat(descriptor_, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        return Fail("it was replaced while it was being opened");
    }
    // The reader may be slower than the writer: writes wait for it.
    if (fifo && fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK) != 0) {
        return Fail(Reason(errno));
    }
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size)
{
    if (descriptor_ < 0) {
        if (error_.empty()) {
            error_ = "cannot write " + platform::Quoted(shown_.native()) + ": it is not open";
        }
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(descriptor_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(Reason(errno));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputFile::Commit()
{
    if (descriptor_ < 0) {
        return Write(nullptr, 0);
    }
    // Flushed before the rename, so that after a crash the name holds the old file or the
    // whole new one, never an empty one. A device or FIFO has nothing to flush or rename.
    if (!temporary_.empty() && fsync(descriptor_) != 0) {
        return Fail(Reason(errno));
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0) {
        return Fail(Reason(errno));
    }
    if (temporary_.empty()) {
        return true;
    }
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        return Fail("cannot put it in place: " + Reason(errno));
    }
    {
        const SignalsBlocked blocked;
        Uncover(temporary_.native());
        temporary_.clear();
    }
    return true;
}

bool OutputFile::Fail(const std::string& reason)
{
    error_ = "cannot write " + platform::Quoted(shown_.native()) + ": " + reason;
    Discard();
    return false;
}

void OutputFile::Discard()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        const SignalsBlocked blocked;
        unlink(temporary_.c_str());
        Uncover(temporary_.native());
        temporary_.clear();
    }
}

} // namespace tools
