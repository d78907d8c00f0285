/*
 * Hashes a copy's program bytes as they are written and records the file's identity when the last
 * byte has gone past. The constructor reads the source's layout to learn programLength_. add feeds
 * bytes in order and ignores anything past that length. finish yields a hash only when exactly
 * programLength_ bytes were hashed. holdsFor later checks that a file is still that copy,
 * unchanged since.
 */
#include "platform/codesign/ProgramHasher.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/FileBytes.h"
#include "platform/codesign/SignatureParts.h"

#include <algorithm>

namespace platform::codesign {

bool WrittenProgramHash::holdsFor(const struct stat& file) const
{
    return file.st_dev == device && file.st_ino == inode && file.st_size == size
        && file.st_mtim.tv_sec == modification.tv_sec && file.st_mtim.tv_nsec == modification.tv_nsec;
}

ProgramHasher::ProgramHasher(int source)
{
    try {
        // If the layout cannot be read, context_ stays empty, so add ignores every byte and finish
        // returns nothing.
        programLength_ = SignatureParts::readLayout(FileBytes(source)).programLength;
    } catch (const CodeSigningError&) {
        return;
    }
    context_.reset(EVP_MD_CTX_new());
    if (context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        context_.reset();
}

void ProgramHasher::add(std::span<const unsigned char> bytes)
{
    if (!context_ || hashed_ == programLength_)
        return;
    // Clamps each write to the program bytes still owed. With programLength_ 100, hashed_ 90 and a
    // 30-byte write, only the first 10 bytes are hashed, so a trailing signature after the program
    // never enters the digest.
    const auto program = bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), programLength_ - hashed_)));
    if (EVP_DigestUpdate(context_.get(), program.data(), program.size()) != 1) {
        context_.reset();
        return;
    }
    hashed_ += program.size();
}

std::optional<WrittenProgramHash> ProgramHasher::finish(int copy)
{
    struct stat status {};
    // Stopping short of programLength_ means the hash would not cover the program, so no hash is
    // offered.
    if (!context_ || hashed_ != programLength_ || ::fstat(copy, &status) != 0)
        return std::nullopt;
    WrittenProgramHash written;
    written.programLength = programLength_;
    written.sha256.resize(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), written.sha256.data(), &length) != 1)
        return std::nullopt;
    context_.reset();
    written.sha256.resize(length);
    // The identity is taken from the copy after its final write; a later write or replacement
    // changes the size, the modification time or the inode, and holdsFor then fails.
    written.device = status.st_dev;
    written.inode = status.st_ino;
    written.size = status.st_size;
    written.modification = status.st_mtim;
    return written;
}

} // namespace platform::codesign
