/*
 * Memoizes signature verification for open files. Each entry's key is the file's device, inode,
 * size and change and modification times, along with the anchors path and the same identity of the
 * anchors file, so a changed program or anchors file misses the cache. The mutex is held for the
 * lookup and the insertion but not during verification, so two threads may verify the same file at
 * once.
 */
#include "platform/codesign/VerificationCache.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/ProgramHasher.h"
#include "platform/codesign/TrustedAnchors.h"
#include "platform/codesign/Verifier.h"

#include <cerrno>
#include <cstring>

namespace platform::codesign {

VerificationCache::Identity VerificationCache::Identity::of(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size,
            status.st_ctim.tv_sec, status.st_ctim.tv_nsec, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

VerificationCache& VerificationCache::shared()
{
    static VerificationCache cache;
    return cache;
}

std::shared_ptr<const VerifiedSignature> VerificationCache::verify(int fileDescriptor)
{
    return verify(fileDescriptor, nullptr);
}

std::shared_ptr<const VerifiedSignature> VerificationCache::verify(int fileDescriptor, const WrittenProgramHash& written)
{
    return verify(fileDescriptor, &written);
}

std::shared_ptr<const VerifiedSignature> VerificationCache::verify(int fileDescriptor, const WrittenProgramHash* written)
{
    struct stat fileStatus {};
    if (::fstat(fileDescriptor, &fileStatus) != 0)
        throw CodeSigningError(CodeSigningFailure::unreadableFile, std::string("cannot inspect the code object: ") + std::strerror(errno));
    std::string anchorsPath = TrustedAnchors::path();
    struct stat anchorsStatus {};
    if (::stat(anchorsPath.c_str(), &anchorsStatus) != 0)
        throw CodeSigningError(CodeSigningFailure::anchorsUnavailable, "cannot read the trusted anchors " + anchorsPath + ": " + std::strerror(errno));
    // Because the anchors file's identity is part of the key, replacing that file misses the old
    // entries without any call to clear.
    Key key{Identity::of(fileStatus), anchorsPath, Identity::of(anchorsStatus)};
    {
        std::lock_guard lock(mutex_);
        if (auto found = entries_.find(key); found != entries_.end())
            return found->second;
    }
    auto signature = std::make_shared<const VerifiedSignature>(
        written != nullptr ? Verifier::verify(fileDescriptor, *written) : Verifier::verify(fileDescriptor));
    // A file written to while it was hashed keeps its result out of the cache.
    struct stat after {};
    if (::fstat(fileDescriptor, &after) != 0 || Identity::of(after).tie() != key.file.tie())
        return signature;
    std::lock_guard lock(mutex_);
    // A full cache is emptied entirely rather than losing one entry, so it never holds more than
    // `capacity` entries.
    if (entries_.size() >= capacity)
        entries_.clear();
    entries_.emplace(std::move(key), signature);
    return signature;
}

void VerificationCache::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace platform::codesign
