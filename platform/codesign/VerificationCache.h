#pragma once

#include "platform/codesign/VerifiedSignature.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace platform::codesign {

struct WrittenProgramHash;

/// Verification results by file identity, so an unchanged file is not hashed again. Thread-safe.
class VerificationCache {
public:
    static VerificationCache& shared();

    /// The verified signature of the open file, from the cache when the file (device, inode, size,
    /// change and modification times) and the anchors file are unchanged; failures are not kept.
    std::shared_ptr<const VerifiedSignature> verify(int fileDescriptor);
    /// The same, for a file whose writer hashed its program bytes while writing them (see
    /// `Verifier::verify`); the result is kept for the file as it is, for the checks that follow.
    std::shared_ptr<const VerifiedSignature> verify(int fileDescriptor, const WrittenProgramHash& written);

    void clear();

    static constexpr std::size_t capacity = 256;

private:
    std::shared_ptr<const VerifiedSignature> verify(int fileDescriptor, const WrittenProgramHash* written);

    struct Identity {
        dev_t device;
        ino_t inode;
        off_t size;
        long changeSeconds, changeNanoseconds, modificationSeconds, modificationNanoseconds;
        static Identity of(const struct stat& status);
        auto tie() const { return std::tie(device, inode, size, changeSeconds, changeNanoseconds, modificationSeconds, modificationNanoseconds); }
        bool operator<(const Identity& other) const { return tie() < other.tie(); }
    };
    struct Key {
        Identity file;
        std::string anchorsPath;
        Identity anchors;
        bool operator<(const Key& other) const
        {
            return std::tie(file, anchorsPath, anchors) < std::tie(other.file, other.anchorsPath, other.anchors);
        }
    };

    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const VerifiedSignature>> entries_;
};

} // namespace platform::codesign
