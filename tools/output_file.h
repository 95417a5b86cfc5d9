// A file the headless tools write: made under a temporary name beside its final one
// (NAME.XXXXXX, in the same folder, so the rename never crosses file systems), flushed to disk,
// and renamed over the final name only once it is whole. Whoever reads the final name finds
// the old file or the complete new one, never a part; a failed or interrupted write leaves
// nothing behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tools {

class OutputFile {
public:
    OutputFile() = default;
    // Removes the temporary unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary, with the permissions a new file gets (0666 less the umask). Until it
    // is committed or removed, SIGINT, SIGTERM and SIGHUP remove it before they end the
    // process, where they would have ended it anyway; one file at a time is covered so.
    bool Open(const std::filesystem::path& path);
    bool Write(const void* data, std::size_t size);
    // Flushes the temporary to disk and renames it over the final name.
    bool Commit();

    // After a failure: "cannot write 'NAME': the reason", for the user.
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& reason);
    void Discard();

    std::filesystem::path shown_;     // as the caller named it, for the messages
    std::filesystem::path target_;    // absolute, as the current folder may change meanwhile
    std::filesystem::path temporary_; // absolute
    int descriptor_ = -1;
    std::string error_;
};

} // namespace tools
