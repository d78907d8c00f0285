#pragma once

#include <filesystem>
#include <utility>

namespace platform::codesign {

/// A file descriptor closed when the holder goes.
class UniqueFd {
public:
    /// Opens a file for reading; throws unreadableFile.
    static UniqueFd open(const std::filesystem::path& file);

    explicit UniqueFd(int fileDescriptor) : fileDescriptor_(fileDescriptor) {}
    UniqueFd(UniqueFd&& other) noexcept : fileDescriptor_(std::exchange(other.fileDescriptor_, -1)) {}
    UniqueFd& operator=(UniqueFd&&) = delete;
    ~UniqueFd();

    int get() const { return fileDescriptor_; }

private:
    int fileDescriptor_;
};

} // namespace platform::codesign
