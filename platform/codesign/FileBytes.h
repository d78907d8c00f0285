#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform::codesign {

/// Positioned reads from an open file, failing with unreadableFile.
class FileBytes {
public:
    explicit FileBytes(int fileDescriptor) : fileDescriptor_(fileDescriptor) {}

    int descriptor() const { return fileDescriptor_; }

    /// The file's size now.
    std::uint64_t size() const;

    /// Exactly `length` bytes from `offset`; a short file is an unreadableFile error.
    std::vector<unsigned char> read(std::uint64_t offset, std::uint64_t length) const;

    /// SHA-256 of the first `length` bytes.
    std::vector<unsigned char> sha256(std::uint64_t length) const;

private:
    void readInto(std::uint64_t offset, std::span<unsigned char> out) const;

    int fileDescriptor_;
};

} // namespace platform::codesign
