#include "whole_file/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>

namespace whole_file {
namespace {

namespace fs = std::filesystem;

// Random names collide once in billions; a run of collisions means names are not what fails.
constexpr int MostHiddenNamesTried = 100;

// The hidden name that a fatal signal removes, kept where a signal handler can reach it without
// allocating. Changed only with the signals blocked, and by one file at a time: whoever holds
// `cover` owns the handlers until it gives them back.
std::mutex cover;
bool covering = false;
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
// cover puts in place of that default. SIGXFSZ is ignored rather than caught: the write past the
// limit then fails with EFBIG, and the caller says so as it says a full disk.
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
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// Takes the handlers for the file being made; false when another file holds them.
bool Cover()
{
    const std::lock_guard lock(cover);
    if (covering) {
        return false;
    }
    covering = true;
    pendingSet = 0;
    ForEachCoveredSignal([](int signal, void (*action)(int)) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        replaced[signal] = current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO);
        if (replaced[signal]) {
            struct sigaction taken {};
            taken.sa_handler = action;
            sigfillset(&taken.sa_mask);
            sigaction(signal, &taken, &previousActions[signal]);
        }
    });
    return true;
}

// The name a signal removes from now on; empty for none. Called with the signals blocked.
bool SetPending(const fs::path& path)
{
    pendingSet = 0;
    if (path.native().size() >= sizeof pendingPath) {
        return false;
    }
    std::memcpy(pendingPath, path.c_str(), path.native().size() + 1);
    pendingSet = !path.empty();
    return true;
}

void Uncover()
{
    const std::lock_guard lock(cover);
    pendingSet = 0;
    ForEachCoveredSignal([](int signal, void (*)(int)) {
        if (replaced[signal]) {
            sigaction(signal, &previousActions[signal], nullptr);
            replaced[signal] = false;
        }
    });
    covering = false;
}

// The name by which a file without one can be linked into its folder.
std::string DescriptorPath(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// A hidden name of the file's own, beside where it will stand, ending in neither the file's
// extension nor its name, so that no one takes a half-written file for the real one.
fs::path HiddenName(const fs::path& folder, const std::string& name, std::uint64_t& state)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        suffix += Letters[(state >> 33) % (sizeof Letters - 1)];
    }
    return folder / ("." + name + "." + suffix);
}

std::uint64_t NameSeed(const void* self)
{
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(getpid()) << 32) ^ reinterpret_cast<std::uintptr_t>(self);
}

// A file of the folder's without a name. False, with errno set, where none is made; `unsupported`
// then says whether the folder can have none at all (a file system or kernel without such files,
// or no /proc to name one by), rather than failing as it would for any file.
int OpenUnnamed(const fs::path& folder, bool& unsupported)
{
    unsupported = false;
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        // A kernel that knows no O_TMPFILE takes it for a folder opened for writing: EISDIR.
        unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        return -1;
    }
    if (access(DescriptorPath(descriptor).c_str(), F_OK) != 0) {
        close(descriptor);
        unsupported = true;
        return -1;
    }
    return descriptor;
}

// The new name is the folder's to keep: without this, a power cut could lose a file the program
// said was written. A folder that cannot be synced still holds the file, so this only tries.
void SyncFolder(const fs::path& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

} // namespace

bool WriteAll(int descriptor, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A file that takes no more bytes without saying why is as good as full.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

WholeFile::~WholeFile()
{
    Discard();
}

bool WholeFile::Create(const fs::path& folder, const std::string& name, Temporary kind)
{
    Discard();
    std::error_code failure;
    folder_ = fs::absolute(folder, failure);
    if (failure) {
        errno = failure.value();
        return false;
    }
    name_ = name;
    covering_ = Cover();
    bool unsupported = true;
    if (kind == Temporary::UnnamedWherePossible) {
        descriptor_ = OpenUnnamed(folder_, unsupported);
    }
    std::uint64_t state = NameSeed(this);
    for (int attempt = 0; descriptor_ < 0 && unsupported && attempt < MostHiddenNamesTried; ++attempt) {
        const fs::path path = HiddenName(folder_, name_, state);
        const SignalsBlocked blocked;
        descriptor_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            hidden_ = path;
            if (covering_ && !SetPending(hidden_)) {
                unlink(hidden_.c_str());
                hidden_.clear();
                close(descriptor_);
                descriptor_ = -1;
                errno = ENAMETOOLONG;
                break;
            }
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (descriptor_ < 0) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    return true;
}

bool WholeFile::Write(const void* data, std::size_t size)
{
    if (descriptor_ < 0) {
        errno = EBADF;
        return false;
    }
    return WriteAll(descriptor_, data, size);
}

bool WholeFile::Finish()
{
    if (descriptor_ < 0) {
        errno = EBADF;
        return false;
    }
    // Flushed before it is named, so that after a crash the name holds the old file or the whole
    // new one, never an empty one. EINVAL: a file system that has nothing to sync.
    if (fsync(descriptor_) != 0 && errno != EINVAL) {
        return false;
    }
    // A file without a name takes a hidden one now, once whole: naming it goes the same way from
    // here, and closing it, the last chance for the system to say the data did not all go, comes
    // before any name a reader looks at.
    if (hidden_.empty() && !LinkHidden()) {
        return false;
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return close(descriptor) == 0;
}

bool WholeFile::LinkHidden()
{
    std::uint64_t state = NameSeed(this);
    const std::string source = DescriptorPath(descriptor_);
    for (int attempt = 0; attempt < MostHiddenNamesTried; ++attempt) {
        const fs::path path = HiddenName(folder_, name_, state);
        const SignalsBlocked blocked;
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            hidden_ = path;
            if (covering_ && !SetPending(hidden_)) {
                errno = ENAMETOOLONG;
                return false;
            }
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool WholeFile::Replace()
{
    if (descriptor_ >= 0 || hidden_.empty()) {
        errno = EBADF;
        return false;
    }
    {
        const SignalsBlocked blocked;
        if (rename(hidden_.c_str(), (folder_ / name_).c_str()) != 0) {
            return false;
        }
        hidden_.clear();
    }
    Named();
    return true;
}

Naming WholeFile::NameFirstFree(const std::function<std::string(int attempt)>& nameFor, int mostNames,
                                fs::path& named)
{
    if (descriptor_ >= 0 || hidden_.empty()) {
        errno = EBADF;
        return Naming::Failed;
    }
    // A link never replaces a file; where the file system has no links (FAT), a rename that
    // refuses to replace does the same.
    bool linking = true;
    for (int attempt = 1; attempt <= mostNames;) {
        named = folder_ / nameFor(attempt);
        const SignalsBlocked blocked;
        const int result =
            linking ? linkat(AT_FDCWD, hidden_.c_str(), AT_FDCWD, named.c_str(), 0)
                    : renameat2(AT_FDCWD, hidden_.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE);
        if (result == 0) {
            if (linking) {
                unlink(hidden_.c_str());
            }
            hidden_.clear();
            Named();
            return Naming::Named;
        }
        const int error = errno;
        if (error == EEXIST) {
            ++attempt;
        } else if (linking && (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)) {
            linking = false;
        } else if (!linking && (error == EINVAL || error == ENOSYS)) {
            return Naming::CannotKeepOut;
        } else {
            return Naming::Failed;
        }
    }
    return Naming::AllTaken;
}

void WholeFile::Named()
{
    if (covering_) {
        Uncover();
        covering_ = false;
    }
    SyncFolder(folder_);
}

void WholeFile::Discard()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    if (!hidden_.empty()) {
        const SignalsBlocked blocked;
        unlink(hidden_.c_str());
        if (covering_) {
            SetPending({});
        }
        hidden_.clear();
    }
    if (covering_) {
        Uncover();
        covering_ = false;
    }
}

} // namespace whole_file
