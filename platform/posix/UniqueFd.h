#pragma once

#include <filesystem>
#include <utility>

namespace platform::posix {

/// Owns one file descriptor and closes it when it goes.
class UniqueFd {
public:
    /// Opens a file with these `open` flags (close-on-exec always added, so that no child inherits it
    /// by accident); an invalid owner, with `errno` set, when it cannot be opened.
    static UniqueFd open(const std::filesystem::path& path, int flags, mode_t mode = 0);

    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    /// Hands the descriptor over; the owner holds none afterwards.
    int release() { return std::exchange(fd_, -1); }
    /// Closes the descriptor held, if any, and takes `fd`.
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

} // namespace platform::posix
