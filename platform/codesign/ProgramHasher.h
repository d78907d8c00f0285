#pragma once

#include "platform/codesign/OpenSsl.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::codesign {

/// The SHA-256 of a signed file's program bytes, taken by whoever wrote the file, and the file it
/// holds for: its identity once the last byte was written.
struct WrittenProgramHash {
    std::uint64_t programLength = 0;
    std::vector<unsigned char> sha256;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modification{};

    /// Whether the open file is still the one written, as large and last written when it was.
    bool holdsFor(const struct stat& file) const;
};

/// Hashes the program bytes of a signed file while it is copied into a new file, from the very bytes
/// written, so that the copy need not be read again to be verified.
class ProgramHasher {
public:
    /// Learns from the source's trailer how many bytes its signature covers. A source without a
    /// readable trailer hashes nothing: verifying the copy then reads it and reports why.
    explicit ProgramHasher(int source);

    /// The next bytes written to the copy, in order from its first.
    void add(std::span<const unsigned char> bytes);

    /// The hash for `copy`, the new file every byte passed to `add` was written to, from its start;
    /// nothing when fewer bytes than the program's went past.
    std::optional<WrittenProgramHash> finish(int copy);

private:
    openssl::DigestContext context_;
    std::uint64_t programLength_ = 0;
    std::uint64_t hashed_ = 0;
};

} // namespace platform::codesign
