// A file the headless tools write. What the name is decides how:
// - nothing yet, or a regular file: the file is written whole before it takes the name
//   (whole_file/: a file without a name where the folder allows it, else a hidden one beside
//   the name), flushed to disk, and renamed over the name only once it is whole. Whoever reads
//   the name finds the old file or the complete new one, never a part; a failed, interrupted or
//   killed write leaves nothing behind. A file replaced so keeps its permissions, and one the
//   user may not write is refused, as the shell's `>` refuses it.
// - a device or a FIFO: opened and written straight through, since replacing it would take it
//   from whoever uses it; a FIFO that no process is reading is refused at once rather than
//   waited on for ever.
// - a symbolic link: followed to what it names, which is written as above; a regular file is
//   replaced where it lies, beside its own name, and the link stays a link. A link to nothing is
//   refused, as cp refuses to write through one.
// - a folder or a socket: refused.
#pragma once

#include "whole_file/whole_file.h"

#include <cstddef>
#include <filesystem>
#include <string>

struct stat;

namespace tools {

class OutputFile {
public:
    OutputFile() = default;
    // Removes the file being written unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the file to be written whole, or opens the device or FIFO. A signal that ends the
    // tool meanwhile leaves nothing, and a write past the file size limit fails ("File too
    // large") and is reported, as whole_file/ says.
    bool Open(const std::filesystem::path& path);
    bool Write(const void* data, std::size_t size);
    // Flushes the file to disk and puts it over the final name; closes a device or FIFO.
    bool Commit();

    // After a failure: "cannot write 'NAME': the reason", for the user.
    const std::string& Error() const { return error_; }

private:
    bool OpenReplacement(const std::filesystem::path& target, const struct stat* existing);
    bool OpenThrough(const struct stat& named);
    bool Fail(const std::string& reason);
    void Discard();

    std::filesystem::path shown_; // as the caller named it, for the messages
    whole_file::WholeFile replacement_;
    bool replacing_ = false; // false when writing straight through
    int descriptor_ = -1;
    std::string error_;
};

} // namespace tools
