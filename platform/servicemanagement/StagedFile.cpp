#include "platform/servicemanagement/StagedFile.h"

#include "platform/servicemanagement/ServiceManagementError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace platform::servicemanagement {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file)
{
    throw serviceManagementError(SMErrorCode::internalFailure, what + " " + file.string() + ": " + std::strerror(errno));
}

constexpr std::size_t uniqueLength = 6;
constexpr std::string_view uniqueLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string temporaryPrefix(const std::string& name)
{
    return "." + name + ".";
}

/// A process killed while it staged (a file-size limit, a signal) leaves its temporary file behind.
void removeLeftovers(int folder, const std::string& name)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    const std::string prefix = temporaryPrefix(name);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view found = entry->d_name;
        if (found.size() == prefix.size() + uniqueLength && found.starts_with(prefix))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

/// A name no one can guess ahead, as `mkstemp` makes, for a file made relative to a folder.
std::string uniqueName(const std::string& name)
{
    unsigned char random[uniqueLength];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return {};
    std::string unique = temporaryPrefix(name);
    for (const unsigned char byte : random)
        unique += uniqueLetters[byte % uniqueLetters.size()];
    return unique;
}

} // namespace

StagedFile::StagedFile(std::shared_ptr<const platform::filesystem::VerifiedFolder> folder, std::filesystem::path destination)
    : folder_(std::move(folder)), destination_(std::move(destination)), name_(destination_.filename().string())
{
    removeLeftovers(folder_->fd(), name_);
    // As mkstemp: another name when one was taken meanwhile, a few times.
    for (int attempt = 0; attempt < 100 && !fd_.valid(); ++attempt) {
        temporaryName_ = uniqueName(name_);
        if (temporaryName_.empty())
            fail("Could not name a file beside", destination_);
        fd_.reset(::openat(folder_->fd(), temporaryName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd_.valid() && errno != EEXIST)
            break;
    }
    if (!fd_.valid())
        fail("Could not create a file beside", destination_);
}

StagedFile::~StagedFile()
{
    if (!committed_)
        ::unlinkat(folder_->fd(), temporaryName_.c_str(), 0);
}

void StagedFile::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail("Could not write", destination_);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void StagedFile::copyFrom(int file, const std::function<void(std::string_view)>& written)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t read = ::read(file, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            fail("Could not read the source of", destination_);
        if (read == 0)
            return;
        const std::string_view piece(buffer, static_cast<std::size_t>(read));
        write(piece);
        written(piece);
    }
}

void StagedFile::finish(mode_t mode)
{
    // No fsync: readers see the old file or the whole new one either way, and a helper a crash left
    // short fails its handshake, which makes the application bless it again. Syncing the daemon alone
    // doubled the time blessing takes.
    if (::fchmod(fd_.get(), mode) != 0)
        fail("Could not complete", destination_);
}

void StagedFile::commit()
{
    if (::renameat(folder_->fd(), temporaryName_.c_str(), folder_->fd(), name_.c_str()) != 0)
        fail("Could not put in place", destination_);
    committed_ = true;
    // A program still open for writing cannot be run.
    fd_.reset();
}

} // namespace platform::servicemanagement
