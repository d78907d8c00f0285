#include "platform/servicemanagement/StagedFile.h"

#include "platform/servicemanagement/ServiceManagementError.h"

#include <fcntl.h>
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

std::string temporaryPrefix(const std::filesystem::path& destination)
{
    return "." + destination.filename().string() + ".";
}

/// A process killed while it staged (a file-size limit, a signal) leaves its temporary file behind.
void removeLeftovers(const std::filesystem::path& destination)
{
    const std::string prefix = temporaryPrefix(destination);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(destination.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + uniqueLength && name.compare(0, prefix.size(), prefix) == 0)
            ::unlink(entry.path().c_str());
    }
}

} // namespace

StagedFile::StagedFile(std::filesystem::path destination) : destination_(std::move(destination))
{
    removeLeftovers(destination_);
    std::string pattern = (destination_.parent_path() / (temporaryPrefix(destination_) + std::string(uniqueLength, 'X'))).string();
    fd_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd_.valid())
        fail("Could not create a file beside", destination_);
    temporary_ = pattern;
}

StagedFile::~StagedFile()
{
    if (!committed_)
        ::unlink(temporary_.c_str());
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
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0)
        fail("Could not put in place", destination_);
    committed_ = true;
    // A program still open for writing cannot be run.
    fd_.reset();
}

} // namespace platform::servicemanagement
