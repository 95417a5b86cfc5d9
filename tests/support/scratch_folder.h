// A new, empty folder of the test's own, removed with all it holds when the object goes. Made
// by mkdtemp, so tests that run at the same time (one per process under CTest, with the whole
// binary beside them) never share one.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumiblend-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "no temporary folder under " << std::filesystem::temp_directory_path();
            return;
        }
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made (the test has failed already).
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A scratch folder that is the current one for as long as the object lives, so that bare file
// names resolve to the test's own files.
class ScratchCurrentFolder : public ScratchFolder {
public:
    ScratchCurrentFolder() : previous_(std::filesystem::current_path())
    {
        if (!Path().empty()) {
            std::filesystem::current_path(Path());
        }
    }
    ~ScratchCurrentFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

} // namespace test_support
