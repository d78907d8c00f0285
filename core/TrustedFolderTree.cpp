#include "core/TrustedFolderTree.h"

#include "core/QVBrowserExtensionManager.h"

#include "platform/foundation/Error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace core {

namespace fs = std::filesystem;

class TrustedFolderTree::Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct TrustedFolderTree::Location {
    Descriptor folder;
    std::string name;
};

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// A folder the tree will not pass through, and why.
class Refusal : public platform::Error {
public:
    Refusal(fs::path folder, const char* reason, int errnoValue)
        : platform::Error(platform::Error::posix(errnoValue)), folder_(std::move(folder)), reason_(reason)
    {
    }

    /// Changes are refused aloud; an existence check answers false quietly.
    void log() const
    {
        QVBrowserExtensionManager::logger().error("Refusing the folder %{public}s: %{public}s",
                                                  {folder_.string(), std::string(reason_)});
    }

private:
    fs::path folder_;
    const char* reason_;
};

[[noreturn]] void refuse(const fs::path& folder, const char* reason, int errnoValue)
{
    throw Refusal(folder, reason, errnoValue);
}

template <class Operation>
void loggingRefusals(Operation operation)
{
    try {
        operation();
    } catch (const Refusal& refusal) {
        refusal.log();
        throw;
    }
}

/// Root may pass only through folders that no one but root (or the user running it) can change.
void checkTrusted(int fd, const fs::path& folder)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw platform::Error::posix(errno);
    if (info.st_uid != 0 && info.st_uid != ::geteuid())
        refuse(folder, "it belongs to another user", EPERM);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        refuse(folder, "others can write to it", EPERM);
}

/// The path's components below the base; a path outside it, or climbing out of it, is refused.
std::vector<std::string> componentsBelow(const fs::path& path, const fs::path& base)
{
    const fs::path relative = path.lexically_normal().lexically_relative(base.lexically_normal());
    std::vector<std::string> components;
    for (const auto& component : relative) {
        const std::string name = component.string();
        if (name == "..")
            refuse(path, "it lies outside the machine's folders", EPERM);
        if (!name.empty() && name != ".")
            components.push_back(name);
    }
    if (relative.empty())
        refuse(path, "it lies outside the machine's folders", EPERM);
    return components;
}

std::string temporaryName(const std::string& name)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return "." + name + "." + std::to_string(random());
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

/// Removes the entry `name` of the open folder `parent`, a folder with everything in it; links are
/// removed themselves, never followed.
void removeEntry(int parent, const std::string& name)
{
    if (::unlinkat(parent, name.c_str(), 0) == 0)
        return;
    if (errno != EISDIR)
        throw platform::Error::posix(errno);
    const int fd = ::openat(parent, name.c_str(), folderFlags);
    if (fd < 0)
        throw platform::Error::posix(errno);
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        const int error = errno;
        ::close(fd);
        throw platform::Error::posix(error);
    }
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            entries.push_back(entryName);
    }
    try {
        for (const std::string& entry : entries)
            removeEntry(::dirfd(listing), entry);
    } catch (...) {
        ::closedir(listing);
        throw;
    }
    ::closedir(listing);
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0)
        throw platform::Error::posix(errno);
}

} // namespace

TrustedFolderTree::TrustedFolderTree(fs::path base) : base_(std::move(base)) {}

bool TrustedFolderTree::isWithin(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

TrustedFolderTree::Descriptor TrustedFolderTree::openBase() const
{
    // The base is configuration, so a link to it is followed; below it nothing is.
    Descriptor base(::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.get() < 0)
        throw platform::Error::posix(errno);
    checkTrusted(base.get(), base_);
    return base;
}

TrustedFolderTree::Location TrustedFolderTree::locate(const fs::path& path, std::optional<mode_t> createMissing) const
{
    const std::vector<std::string> components = componentsBelow(path, base_);
    Descriptor folder = openBase();
    fs::path reached = base_;
    if (components.empty())
        refuse(path, "it is the base of the machine's folders", EPERM);
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        const std::string& name = components[i];
        reached /= name;
        bool created = false;
        if (createMissing) {
            // Made closed at first and opened to its mode once it is known to be the one made here.
            created = ::mkdirat(folder.get(), name.c_str(), 0700) == 0;
            if (!created && errno != EEXIST)
                throw platform::Error::posix(errno);
        }
        Descriptor next(::openat(folder.get(), name.c_str(), folderFlags));
        if (next.get() < 0) {
            const int error = errno;
            struct stat info {};
            if (error == ENOTDIR && ::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(info.st_mode))
                refuse(reached, "it is a symbolic link", ELOOP);
            throw platform::Error::posix(error);
        }
        checkTrusted(next.get(), reached);
        if (created && ::fchmod(next.get(), *createMissing) != 0)
            throw platform::Error::posix(errno);
        folder = std::move(next);
    }
    return Location{std::move(folder), components.back()};
}

bool TrustedFolderTree::fileExists(const fs::path& path) const
{
    try {
        const Location location = locate(path, std::nullopt);
        struct stat info {};
        return ::fstatat(location.folder.get(), location.name.c_str(), &info, 0) == 0;
    } catch (const platform::Error&) {
        return false;
    }
}

void TrustedFolderTree::createDirectory(const fs::path& path, bool withIntermediateDirectories, mode_t mode) const
{
    loggingRefusals([&] { createDirectoryOrRefuse(path, withIntermediateDirectories, mode); });
}

void TrustedFolderTree::createDirectoryOrRefuse(const fs::path& path, bool withIntermediateDirectories, mode_t mode) const
{
    const Location location = locate(path, withIntermediateDirectories ? std::optional<mode_t>(mode) : std::nullopt);
    const char* name = location.name.c_str();
    const bool created = ::mkdirat(location.folder.get(), name, 0700) == 0;
    if (!created && !(errno == EEXIST && withIntermediateDirectories))
        throw platform::Error::posix(errno);
    Descriptor folder(::openat(location.folder.get(), name, folderFlags));
    if (folder.get() < 0)
        throw platform::Error::posix(errno);
    checkTrusted(folder.get(), path);
    if (created && ::fchmod(folder.get(), mode) != 0)
        throw platform::Error::posix(errno);
}

void TrustedFolderTree::removeItem(const fs::path& path) const
{
    loggingRefusals([&] {
        const Location location = locate(path, std::nullopt);
        removeEntry(location.folder.get(), location.name);
    });
}

bool TrustedFolderTree::createFile(const fs::path& path, const std::vector<std::uint8_t>& contents, mode_t mode) const
{
    try {
        const Location location = locate(path, std::nullopt);
        const int folder = location.folder.get();
        const std::string temporary = temporaryName(location.name);
        Descriptor file(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0)
            return false;
        bool written = writeAll(file.get(), contents) && ::fchmod(file.get(), mode) == 0;
        written = ::close(file.release()) == 0 && written;
        if (written && ::renameat(folder, temporary.c_str(), folder, location.name.c_str()) == 0)
            return true;
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    } catch (const Refusal& refusal) {
        refusal.log();
        return false;
    } catch (const platform::Error&) {
        return false;
    }
}

} // namespace core
