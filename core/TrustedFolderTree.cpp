#include "core/TrustedFolderTree.h"

#include "core/MachineFolderVisit.h"
#include "core/QVBrowserExtensionManager.h"

#include "platform/filesystem/FolderRefusal.h"
#include "platform/foundation/Error.h"
#include "platform/posix/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <random>
#include <span>
#include <string_view>
#include <utility>

namespace core {

namespace fs = std::filesystem;

using platform::filesystem::FolderRefusal;
using platform::posix::UniqueFd;

struct TrustedFolderTree::Location {
    std::shared_ptr<const platform::filesystem::VerifiedFolder> folder;
    std::string name;
    /// The folder's path as the cache keys it.
    std::string key;
};

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// Changes are refused aloud; an existence check answers false quietly.
void logRefusal(const fs::path& folder, const char* reason)
{
    QVBrowserExtensionManager::logger().error("Refusing the folder %{public}s: %{public}s",
                                              {folder.string(), std::string(reason)});
}

/// A path the tree will not walk to, and why.
class Refusal : public platform::Error {
public:
    Refusal(fs::path folder, const char* reason, int errnoValue)
        : platform::Error(platform::Error::posix(errnoValue)), folder_(std::move(folder)), reason_(reason)
    {
    }

    void log() const { logRefusal(folder_, reason_); }

private:
    fs::path folder_;
    const char* reason_;
};

[[noreturn]] void refuse(const fs::path& folder, const char* reason, int errnoValue)
{
    throw Refusal(folder, reason, errnoValue);
}

/// How a folder the walker refused is told in the log; none for a failure that is no refusal.
const char* refusedBecause(const FolderRefusal& refusal)
{
    switch (refusal.reason()) {
    case FolderRefusal::Reason::anotherUsersFolder:
        return "it belongs to another user";
    case FolderRefusal::Reason::openToOthers:
        return "others can write to it";
    case FolderRefusal::Reason::link:
        return "it is a symbolic link";
    default:
        return nullptr;
    }
}

void log(const FolderRefusal& refusal)
{
    if (const char* reason = refusedBecause(refusal))
        logRefusal(refusal.folder(), reason);
}

template <class Operation>
void loggingRefusals(Operation operation)
{
    try {
        operation();
    } catch (const Refusal& refusal) {
        refusal.log();
        throw;
    } catch (const FolderRefusal& refusal) {
        log(refusal);
        throw;
    }
}

/// A path's components once "." and empty ones are dropped and each ".." takes away the one before it
/// (at the root, it takes away nothing), as `lexically_normal` would make them; `..` that climb above
/// the start of a relative path are kept. Plain string work: paths are compared on every file call.
struct LexicalPath {
    bool absolute = false;
    std::vector<std::string_view> components;

    explicit LexicalPath(std::string_view path) : absolute(path.starts_with('/'))
    {
        while (!path.empty()) {
            const std::size_t end = std::min(path.find('/'), path.size());
            const std::string_view name = path.substr(0, end);
            path.remove_prefix(std::min(path.size(), end + 1));
            if (name.empty() || name == ".")
                continue;
            if (name == ".." && !components.empty() && components.back() != "..")
                components.pop_back();
            else if (name != ".." || !absolute)
                components.push_back(name);
        }
    }

    /// Whether `folder`'s components begin this path's (both absolute or both relative).
    bool startsWith(const LexicalPath& folder) const
    {
        return absolute == folder.absolute && folder.components.size() <= components.size()
               && std::equal(folder.components.begin(), folder.components.end(), components.begin());
    }
};

/// The path's components below the base; a path outside it, or climbing out of it, is refused.
std::vector<std::string> componentsBelow(const fs::path& path, const fs::path& base)
{
    const LexicalPath whole(path.native());
    const LexicalPath folder(base.native());
    if (!whole.startsWith(folder) || (!whole.absolute && whole.components.size() > folder.components.size()
                                      && whole.components[folder.components.size()] == ".."))
        refuse(path, "it lies outside the machine's folders", EPERM);
    return {whole.components.begin() + static_cast<std::ptrdiff_t>(folder.components.size()), whole.components.end()};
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

TrustedFolderTree::TrustedFolderTree(fs::path base)
    : base_(std::move(base)), walker_(platform::filesystem::machineFolderTrust, base_)
{
}

bool TrustedFolderTree::isWithin(const fs::path& path, const fs::path& folder)
{
    return LexicalPath(path.native()).startsWith(LexicalPath(folder.native()));
}

// Within one `MachineFolderVisit` the walks after the first go on from its proof and reuse the
// folders it located: the visit's operations all act relative to handles that were proved once, as
// the operations of a single walk would.
TrustedFolderTree::Location TrustedFolderTree::locate(const fs::path& path, std::optional<mode_t> createMissing) const
{
    const std::vector<std::string> components = componentsBelow(path, base_);
    if (components.empty())
        refuse(path, "it is the base of the machine's folders", EPERM);
    const std::string base = base_.string();
    std::string parent = base;
    for (std::size_t i = 0; i + 1 < components.size(); ++i)
        (parent += '/') += components[i];
    MachineFolderVisit* const visit = MachineFolderVisit::current();
    if (visit != nullptr) {
        if (auto located = visit->located(parent))
            return Location{std::move(located), components.back(), parent};
    }
    const auto start = [&] {
        if (visit != nullptr) {
            if (auto earlier = visit->startFrom(base))
                return *earlier;
        }
        auto fresh = walker_.begin();
        if (visit != nullptr)
            visit->started(base, fresh);
        return fresh;
    }();
    auto folder = walker_.walk(start, std::span(components).first(components.size() - 1), createMissing);
    if (visit != nullptr)
        visit->keep(parent, folder);
    return Location{std::move(folder), components.back(), parent};
}

bool TrustedFolderTree::fileExists(const fs::path& path) const
{
    try {
        const Location location = locate(path, std::nullopt);
        // A kept folder that no noticed change could have altered is still there, as a folder.
        if (walker_.keptUnchanged(location.key + '/' + location.name))
            return true;
        struct stat info {};
        return ::fstatat(location.folder->fd(), location.name.c_str(), &info, 0) == 0;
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
    const bool created = ::mkdirat(location.folder->fd(), name, 0700) == 0;
    if (!created && !(errno == EEXIST && withIntermediateDirectories))
        throw platform::Error::posix(errno);
    UniqueFd folder(::openat(location.folder->fd(), name, folderFlags));
    if (folder.get() < 0)
        throw platform::Error::posix(errno);
    walker_.prove(folder.get(), path);
    if (created && ::fchmod(folder.get(), mode) != 0)
        throw platform::Error::posix(errno);
}

void TrustedFolderTree::removeItem(const fs::path& path) const
{
    loggingRefusals([&] {
        const Location location = locate(path, std::nullopt);
        removeEntry(location.folder->fd(), location.name);
    });
}

bool TrustedFolderTree::createFile(const fs::path& path, const std::vector<std::uint8_t>& contents, mode_t mode) const
{
    try {
        const Location location = locate(path, std::nullopt);
        const int folder = location.folder->fd();
        const std::string temporary = temporaryName(location.name);
        UniqueFd file(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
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
    } catch (const FolderRefusal& refusal) {
        log(refusal);
        return false;
    } catch (const platform::Error&) {
        return false;
    }
}

} // namespace core
