/*
 * Reads bytes from an already open descriptor by position, using pread, and reports every failure
 * as an unreadableFile CodeSigningError. It never moves the descriptor's file offset. read and
 * sha256 both go through readInto, which either fills its whole span or throws, so a file shorter
 * than asked for is an error rather than a short result. sha256 streams the file through a fixed
 * 64 KiB buffer, so memory use does not grow with the program's length.
 */
#include "platform/codesign/FileBytes.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/OpenSsl.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::codesign {

namespace {
[[noreturn]] void unreadable(const std::string& why)
{
    throw CodeSigningError(CodeSigningFailure::unreadableFile, "cannot read the code object: " + why);
}
} // namespace

std::uint64_t FileBytes::size() const
{
    // fstat reports the size of what the descriptor refers to now, so a file growing or shrinking
    // between calls gives different answers.
    struct stat status {};
    if (::fstat(fileDescriptor_, &status) != 0)
        unreadable(std::strerror(errno));
    // A pipe, socket or device has no size that describes its bytes, so only regular files are
    // accepted.
    if (!S_ISREG(status.st_mode))
        unreadable("not a regular file");
    return static_cast<std::uint64_t>(status.st_size);
}

void FileBytes::readInto(std::uint64_t offset, std::span<unsigned char> out) const
{
    std::size_t done = 0;
    // pread may return fewer bytes than asked for, so the loop keeps reading from offset + done
    // until the span is full. An interrupted read is retried, and a zero count means end of file
    // before the span filled, which is an error.
    while (done < out.size()) {
        ssize_t count = ::pread(fileDescriptor_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            unreadable(std::strerror(errno));
        if (count == 0)
            unreadable("file ended early");
        done += static_cast<std::size_t>(count);
    }
}

std::vector<unsigned char> FileBytes::read(std::uint64_t offset, std::uint64_t length) const
{
    std::vector<unsigned char> bytes(length);
    readInto(offset, bytes);
    return bytes;
}

std::vector<unsigned char> FileBytes::sha256(std::uint64_t length) const
{
    openssl::DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw CodeSigningError(CodeSigningFailure::unreadableFile, openssl::lastError("cannot start SHA-256"));
    // Small enough for the allocator to reuse and the cache to hold: a fresh megabyte costs more in
    // page faults than hashing it.
    std::vector<unsigned char> buffer(std::min<std::uint64_t>(length, 1 << 16));
    // With length 150000 and a 65536-byte buffer, the chunks are 65536, 65536 and 18928 bytes. A
    // length of 0 gives an empty buffer, the loop never runs, and the result is the digest of no
    // input.
    for (std::uint64_t offset = 0; offset < length;) {
        std::span<unsigned char> chunk(buffer.data(), std::min<std::uint64_t>(buffer.size(), length - offset));
        readInto(offset, chunk);
        EVP_DigestUpdate(context.get(), chunk.data(), chunk.size());
        offset += chunk.size();
    }
    std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
    unsigned int digestLength = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &digestLength);
    digest.resize(digestLength);
    return digest;
}

} // namespace platform::codesign
