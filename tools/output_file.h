// A file the headless tools write. What the name is decides how:
// - nothing yet, or a regular file: the file is made under a temporary name beside it
//   (NAME.XXXXXX, in the same folder, so the rename never crosses file systems), flushed to
//   disk, and renamed over the name only once it is whole. Whoever reads the name finds the old
//   file or the complete new one, never a part; a failed or interrupted write leaves nothing
//   behind. A file replaced so keeps its permissions, and one the user may not write is refused,
//   as the shell's `>` refuses it.
// - a device or a FIFO: opened and written straight through, since replacing it would take it
//   from whoever uses it; a FIFO that no process is reading is refused at once rather than
//   waited on for ever.
// - a symbolic link: followed to what it names, which is written as above; a regular file is
//   replaced where it lies, beside its own name, and the link stays a link. A link to nothing is
//   refused, as cp refuses to write through one.
// - a folder or a socket: refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

struct stat;

namespace tools {

class OutputFile {
public:
    OutputFile() = default;
    // Removes the temporary unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary, or opens the device or FIFO. Until the temporary is committed or
    // removed, every signal that would end the process and can be caught removes it first, and
    // SIGXFSZ is ignored, so that a write past the file size limit fails ("File too large")
    // and is reported; one temporary at a time is covered so.
    bool Open(const std::filesystem::path& path);
    bool Write(const void* data, std::size_t size);
    // Flushes the temporary to disk and renames it over the final name; closes a device or FIFO.
    bool Commit();

    // After a failure: "cannot write 'NAME': the reason", for the user.
    const std::string& Error() const { return error_; }

private:
    bool OpenReplacement(const std::filesystem::path& target, const struct stat* existing);
    bool OpenThrough(const struct stat& named);
    bool Fail(const std::string& reason);
    void Discard();

    std::filesystem::path shown_;     // as the caller named it, for the messages
    std::filesystem::path target_;    // absolute, as the current folder may change meanwhile
    std::filesystem::path temporary_; // absolute; empty when writing straight through
    int descriptor_ = -1;
    std::string error_;
};

} // namespace tools
