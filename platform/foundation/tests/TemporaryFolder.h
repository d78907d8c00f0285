/*
 * Gives each test a new folder under the system temporary folder and removes it, with everything
 * inside, when the object is destroyed.
 */
#pragma once

#include <filesystem>
#include <string>

#include <stdlib.h>

namespace platform::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-test-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder()
    {
        // Removal errors are ignored so the destructor never throws.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so two objects never remove the same folder.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

} // namespace platform::testing
