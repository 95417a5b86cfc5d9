#include "tools/output_file.h"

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

std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

std::string Reason(int error)
{
    return std::strerror(error);
}

// The temporary that a fatal signal removes, kept where a signal handler can reach it without
// allocating. Changed only with the signals blocked.
constexpr int CoveredSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t CoveredCount = sizeof CoveredSignals / sizeof CoveredSignals[0];
char pendingPath[PATH_MAX];
volatile sig_atomic_t pendingSet = 0;
struct sigaction previousActions[CoveredCount];
bool replaced[CoveredCount];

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

class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t covered;
        sigemptyset(&covered);
        for (const int signal : CoveredSignals) {
            sigaddset(&covered, signal);
        }
        sigprocmask(SIG_BLOCK, &covered, &previous_);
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
    for (std::size_t i = 0; i < CoveredCount; ++i) {
        struct sigaction current {};
        sigaction(CoveredSignals[i], nullptr, &current);
        replaced[i] = current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO);
        if (replaced[i]) {
            struct sigaction handler {};
            handler.sa_handler = RemovePendingAndEnd;
            sigemptyset(&handler.sa_mask);
            sigaction(CoveredSignals[i], &handler, &previousActions[i]);
        }
    }
}

void Uncover(const std::string& path)
{
    if (!pendingSet || path != pendingPath) {
        return;
    }
    for (std::size_t i = 0; i < CoveredCount; ++i) {
        if (replaced[i]) {
            sigaction(CoveredSignals[i], &previousActions[i], nullptr);
            replaced[i] = false;
        }
    }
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
    std::error_code failure;
    target_ = std::filesystem::absolute(path, failure);
    if (failure) {
        return Fail(failure.message());
    }
    // Found now rather than by the rename, after all the work of making the file.
    if (std::filesystem::is_directory(target_, failure)) {
        return Fail("it is a folder");
    }
    std::string pattern = target_.native() + ".XXXXXX";
    {
        const SignalsBlocked blocked;
        descriptor_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor_ < 0) {
            const int error = errno;
            const std::filesystem::path folder = shown_.has_parent_path() ? shown_.parent_path() : ".";
            return Fail("cannot create a file in " + Quoted(folder) + ": " + Reason(error));
        }
        temporary_ = pattern;
        Cover(temporary_.native());
    }
    // mkstemp makes the file readable by its owner alone; a written file gets what any new
    // file would.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(descriptor_, 0666 & ~mask) != 0) {
        return Fail(Reason(errno));
    }
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size)
{
    if (descriptor_ < 0) {
        if (error_.empty()) {
            error_ = "cannot write " + Quoted(shown_) + ": it is not open";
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
    // whole new one, never an empty one.
    if (fsync(descriptor_) != 0) {
        return Fail(Reason(errno));
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0) {
        return Fail(Reason(errno));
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
    error_ = "cannot write " + Quoted(shown_) + ": " + reason;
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
