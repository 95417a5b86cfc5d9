#include "tools/output_file.h"

#include "platform/kernel/diagnostics.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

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
    const std::filesystem::path absolute = std::filesystem::absolute(target, failure);
    if (failure) {
        return Fail(failure.message());
    }
    if (existing != nullptr && faccessat(AT_FDCWD, absolute.c_str(), W_OK, AT_EACCESS) != 0) {
        return Fail(Reason(errno));
    }
    if (!replacement_.Create(absolute.parent_path(), absolute.filename().string())) {
        const int error = errno;
        const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
        return Fail("cannot create a file in " + platform::Quoted(folder.native()) + ": " + Reason(error));
    }
    descriptor_ = replacement_.Descriptor();
    replacing_ = true;
    // A replaced file keeps what it had; a new one has what any new file gets.
    if (existing != nullptr && fchmod(descriptor_, existing->st_mode & 0777) != 0) {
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
    return whole_file::WriteAll(descriptor_, data, size) || Fail(Reason(errno));
}

bool OutputFile::Commit()
{
    if (descriptor_ < 0) {
        return Write(nullptr, 0);
    }
    const int descriptor = std::exchange(descriptor_, -1);
    if (replacing_) {
        if (!replacement_.Finish()) {
            return Fail(Reason(errno));
        }
        if (!replacement_.Replace()) {
            return Fail("cannot put it in place: " + Reason(errno));
        }
        replacing_ = false;
        return true;
    }
    // A device or FIFO has nothing to flush or rename.
    if (close(descriptor) != 0) {
        return Fail(Reason(errno));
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
    if (replacing_) {
        replacement_.Discard();
        replacing_ = false;
    } else if (descriptor_ >= 0) {
        close(descriptor_);
    }
    descriptor_ = -1;
}

} // namespace tools
