// A file that appears under its name only whole and on the disk, for every output the programs
// write: the recorder's animation, the frame writer's frames and the screen's screenshots.
//
// The file is made in the folder it is to stand in, so that naming it never crosses file
// systems: as a file without a name (O_TMPFILE), which the system takes back if the process dies
// midway, where the folder's file system and /proc allow it; else as a hidden file of its own,
// `.NAME.XXXXXX`. Once written it is flushed to the disk, closed, and only then named: over a
// file of that name (Replace), or under the first of a series of names that is free, never
// replacing one (NameFirstFree). Whoever reads the name finds the old file or the whole new
// one; a failed write leaves nothing, and a kill midway nothing (or, where the folder can have
// no unnamed files, only the hidden file).
//
// While a file is being written, every signal that would end the process with its default
// action and that a handler can catch removes the hidden name first, and SIGXFSZ is ignored, so
// that a write past the file size limit fails ("File too large") and is reported. A signal the
// process ignores or handles itself is left as it is. One file at a time is covered so.
//
// Failures are returned as false with errno set, for the caller to say in its own words.
//
// Dependencies: Linux (O_TMPFILE, linkat through /proc/self/fd, renameat2), POSIX signals.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace whole_file {

// What the file is written in until it is named: a file without a name where the folder allows
// it, else the hidden file; or always the hidden file, as where the folder allows no other.
enum class Temporary { UnnamedWherePossible, Hidden };

// How NameFirstFree ended.
enum class Naming {
    Named,
    AllTaken,      // every name of the series is taken
    CannotKeepOut, // the file system can neither link nor rename without replacing
    Failed,        // errno says why
};

// Writes all of it to the descriptor, going on after short writes and interruptions.
bool WriteAll(int descriptor, const void* data, std::size_t size);

class WholeFile {
public:
    WholeFile() = default;
    // Removes the file unless it was named.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Makes the file in `folder`, where it will be named `name`, with the permissions any new file
    // gets (0666 less the umask).
    bool Create(const std::filesystem::path& folder, const std::string& name,
                Temporary kind = Temporary::UnnamedWherePossible);
    // The file's descriptor, to be written; -1 when there is none.
    int Descriptor() const { return descriptor_; }
    // Writes all of it, going on after short writes and interruptions.
    bool Write(const void* data, std::size_t size);
    // Flushes the file to the disk and closes it, ready to be named.
    bool Finish();

    // Names the finished file `name` in its folder, replacing a file there.
    bool Replace();
    // Names the finished file with the first free one of nameFor(1), nameFor(2), ... up to
    // nameFor(mostNames), in its folder; `named` gets the path it was given.
    Naming NameFirstFree(const std::function<std::string(int attempt)>& nameFor, int mostNames,
                         std::filesystem::path& named);

    // Removes the file, whatever it got to; nothing once it was named.
    void Discard();

private:
    bool LinkHidden();
    void Named();

    std::filesystem::path folder_; // absolute, as the current folder may change meanwhile
    std::string name_;
    int descriptor_ = -1;
    std::filesystem::path hidden_; // the hidden name while it has one; empty otherwise
    bool covering_ = false;        // whether the signals' cover is this file's
};

} // namespace whole_file
