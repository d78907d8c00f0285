#include "platform/filesystem/TrustedFolderWalker.h"

#include "platform/filesystem/VerifiedFolderCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace platform::filesystem {

namespace fs = std::filesystem;

using Reason = FolderRefusal::Reason;

namespace {

Reason reasonForFailedOpen(int error)
{
    return error == ENOTDIR ? Reason::notAFolder : Reason::unreachable;
}

/// As many links as the system follows in one lookup.
constexpr int maxLinks = 40;

} // namespace

TrustedFolderWalker::TrustedFolderWalker(const FolderTrustPolicy& policy, fs::path base)
    : policy_(policy),
      start_(policy.start == FolderTrustPolicy::Start::fileSystemRoot ? fs::path("/") : std::move(base)),
      cached_(policy.cache == FolderTrustPolicy::Cache::watched)
{
}

int TrustedFolderWalker::openFlags() const
{
    const int access = policy_.handles == FolderTrustPolicy::Handles::pathOnly ? O_PATH : O_RDONLY;
    return access | O_DIRECTORY | O_CLOEXEC;
}

std::optional<Reason> TrustedFolderWalker::distrust(const struct stat& info) const
{
    const bool trustedOwner = info.st_uid == 0
                              || (policy_.owner == FolderTrustPolicy::Owner::rootOrRunningUser && info.st_uid == ::geteuid());
    if (!trustedOwner)
        return Reason::anotherUsersFolder;
    const bool othersMayWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    if (othersMayWrite && !(sticky && policy_.sharedFolders == FolderTrustPolicy::SharedFolders::allowedOnTheWayWhenSticky))
        return Reason::openToOthers;
    return std::nullopt;
}

/// Whether the folder kept open from an earlier walk is still the one the same walk would open now,
/// and still trusted. `info` is what the path names at this moment, without following a link: the
/// same device and inode mean the same folder (held open, its inode cannot be reused), so its owner
/// and mode are the folder's own, just as `fstat` on a newly opened handle would show them.
bool TrustedFolderWalker::stillTrusted(const std::shared_ptr<const VerifiedFolder>& kept, const struct stat& info) const
{
    return kept && kept->is(info) && !distrust(info);
}

struct stat TrustedFolderWalker::prove(int fd, const fs::path& folder) const
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        throw FolderRefusal(folder, Reason::unreachable, error);
    }
    if (const auto reason = distrust(info))
        throw FolderRefusal(folder, *reason, EPERM);
    return info;
}

std::shared_ptr<const VerifiedFolder> TrustedFolderWalker::reach(const fs::path& folder,
                                                                 std::optional<mode_t> createMissing) const
{
    if (policy_.start == FolderTrustPolicy::Start::folderItself)
        return openStart(folder, 0);
    return walk(begin(), componentsBelowStart(folder), createMissing);
}

TrustedFolderWalker::Start TrustedFolderWalker::begin() const
{
    const std::uint64_t generation = cached_ ? VerifiedFolderCache::shared().noticeChanges() : 0;
    return Start{openStart(start_, generation), generation};
}

// A base is configuration, so a link to it is followed; the folder itself is not reached through a
// link. What the start's path leads to is not watched, so the start is proved on every walk.
std::shared_ptr<const VerifiedFolder> TrustedFolderWalker::openStart(const fs::path& path, std::uint64_t generation) const
{
    if (cached_) {
        const auto kept = VerifiedFolderCache::shared().find(path.native()).folder;
        struct stat now {};
        if (kept && ::stat(path.c_str(), &now) == 0 && stillTrusted(kept, now))
            return kept;
    }
    const bool itself = policy_.start == FolderTrustPolicy::Start::folderItself;
    posix::UniqueFd fd(::open(path.c_str(), openFlags() | (itself ? O_NOFOLLOW : 0)));
    if (!fd.valid()) {
        const int error = errno;
        throw FolderRefusal(path, Reason::unreachable, error);
    }
    const auto watchedOn = cached_ ? VerifiedFolderCache::shared().watch(fd.get()) : std::nullopt;
    const struct stat info = prove(fd.get(), path);
    auto folder = std::make_shared<const VerifiedFolder>(std::move(fd), info);
    if (cached_)
        VerifiedFolderCache::shared().store(path.native(), folder, watchedOn, generation);
    return folder;
}

/// The folders a walk went through, from its start (or from `/`, where a link's target starts there)
/// to the one it stands in, each open and proved, with the names it took: a link's `..` climbs back to
/// the folder below, as the system's own lookup does. The path it stands at is made only when asked,
/// which a walk through kept folders never does.
class TrustedFolderWalker::Way {
public:
    Way(std::shared_ptr<const VerifiedFolder> start, const fs::path& path) { restart(std::move(start), path); }

    const std::shared_ptr<const VerifiedFolder>& folder() const { return folders_.back(); }
    std::size_t depth() const { return folders_.size(); }
    fs::path path() const
    {
        fs::path path = start_;
        for (const auto& name : names_)
            path /= name;
        return path;
    }

    void enter(std::shared_ptr<const VerifiedFolder> folder, const std::string& name)
    {
        folders_.push_back(std::move(folder));
        names_.push_back(name);
    }
    void leave()
    {
        folders_.pop_back();
        names_.pop_back();
    }
    void restart(std::shared_ptr<const VerifiedFolder> start, const fs::path& path)
    {
        start_ = path;
        folders_.assign(1, std::move(start));
        names_.clear();
    }

    /// Links followed so far, against the system's own limit.
    int linksFollowed = 0;

private:
    fs::path start_;
    std::vector<std::shared_ptr<const VerifiedFolder>> folders_;
    std::vector<std::string> names_;
};

// With a cache, a walk passes a kept folder without a system call while no change that could alter
// a walk was noticed since it was proved: the folders are trusted owners' and closed to others, so
// only their owner can change them, and every change of their owner, mode or place, and every entry
// named like a kept folder that appears, goes or is moved, is noticed. Otherwise the walk proves the
// kept folder with one `fstatat(parent, name, AT_SYMLINK_NOFOLLOW)`, which is a fresh walk's own
// proof: at this moment that name in its proved parent is that very folder (not a link, not a folder
// put in its place), with a trusted owner and mode. Anything else fails the proof, and that step is
// walked afresh, which refuses what must be refused.
std::shared_ptr<const VerifiedFolder> TrustedFolderWalker::walk(const Start& start, std::span<const std::string> components,
                                                                std::optional<mode_t> createMissing) const
{
    Way way(start.folder, start_);
    std::string key = start_.native();
    for (const std::string& name : components) {
        if (cached_) {
            key += '/';
            key += name;
            VerifiedFolderCache& cache = VerifiedFolderCache::shared();
            const auto kept = cache.find(key);
            if (kept.proven) {
                way.enter(kept.folder, name);
                continue;
            }
            struct stat now {};
            if (kept.folder && ::fstatat(way.folder()->fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
                && stillTrusted(kept.folder, now)) {
                cache.markProven(key, start.generation);
                way.enter(kept.folder, name);
                continue;
            }
        }
        step(way, name, createMissing, key, start.generation);
    }
    proveDestination(way);
    return way.folder();
}

// A folder opened afresh is watched before it is proved, so no change after the proof goes unnoticed.
void TrustedFolderWalker::step(Way& way, const std::string& name, std::optional<mode_t> createMissing,
                               const std::string& key, std::uint64_t generation) const
{
    const fs::path reached = way.path() / name;
    const int parent = way.folder()->fd();
    bool created = false;
    if (createMissing) {
        // Made closed at first and opened to its mode once it is known to be the one made here.
        created = ::mkdirat(parent, name.c_str(), 0700) == 0;
        if (!created && errno != EEXIST) {
            const int error = errno;
            throw FolderRefusal(reached, Reason::unreachable, error);
        }
    }
    posix::UniqueFd fd(::openat(parent, name.c_str(), openFlags() | O_NOFOLLOW));
    if (!fd.valid()) {
        const int error = errno;
        struct stat entry {};
        if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(entry.st_mode))
            throw FolderRefusal(reached, reasonForFailedOpen(error), error);
        if (policy_.links == FolderTrustPolicy::Links::refused)
            throw FolderRefusal(reached, Reason::link, ELOOP);
        if (entry.st_uid != 0)
            throw FolderRefusal(reached, Reason::anotherUsersLink, EPERM);
        followLink(way, name, reached);
        return;
    }
    const auto watchedOn = cached_ ? VerifiedFolderCache::shared().watch(fd.get()) : std::nullopt;
    const struct stat info = prove(fd.get(), reached);
    if (created && ::fchmod(fd.get(), *createMissing) != 0) {
        const int error = errno;
        throw FolderRefusal(reached, Reason::unreachable, error);
    }
    auto folder = std::make_shared<const VerifiedFolder>(std::move(fd), info);
    if (cached_)
        VerifiedFolderCache::shared().store(key, folder, watchedOn, generation);
    way.enter(std::move(folder), name);
}

// Root's link is root's choice of where to go, but not of the folders it passes: letting the system
// follow it would prove only the folder it ends in, and another user's folder on its way could send
// it anywhere. Its target is walked step by step instead; nothing missing there is made.
void TrustedFolderWalker::followLink(Way& way, const std::string& name, const fs::path& reached) const
{
    if (++way.linksFollowed > maxLinks)
        throw FolderRefusal(reached, Reason::unreachable, ELOOP);
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(way.folder()->fd(), name.c_str(), text, sizeof text);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof text) {
        const int error = length < 0 ? errno : ENAMETOOLONG;
        throw FolderRefusal(reached, Reason::unreachable, error);
    }
    const fs::path target(std::string(text, static_cast<std::size_t>(length)));
    if (target.is_absolute()) {
        if (start_ != "/")
            throw FolderRefusal(reached, Reason::outsideTheStart, EPERM);
        way.restart(openStart(start_, 0), start_);
    }
    for (const auto& part : target.relative_path()) {
        const std::string component = part.string();
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
            climb(way);
        else
            step(way, component, std::nullopt, {}, 0);
    }
}

// `..` of `/` is `/`; above any other start lies what the walk does not prove.
void TrustedFolderWalker::climb(Way& way) const
{
    if (way.depth() > 1)
        way.leave();
    else if (way.path() != "/")
        throw FolderRefusal(way.path() / "..", Reason::outsideTheStart, EPERM);
}

// Others may add entries to a sticky folder: passed on the way, it is no place for root to write in.
void TrustedFolderWalker::proveDestination(const Way& way) const
{
    if (policy_.sharedFolders != FolderTrustPolicy::SharedFolders::allowedOnTheWayWhenSticky)
        return;
    struct stat info {};
    if (::fstat(way.folder()->fd(), &info) != 0) {
        const int error = errno;
        throw FolderRefusal(way.path(), Reason::unreachable, error);
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw FolderRefusal(way.path(), Reason::openToOthers, EPERM);
}

bool TrustedFolderWalker::keptUnchanged(const std::string& path) const
{
    return cached_ && VerifiedFolderCache::shared().find(path).proven;
}

std::vector<std::string> TrustedFolderWalker::componentsBelowStart(const fs::path& folder) const
{
    const fs::path relative = folder.lexically_normal().lexically_relative(start_.lexically_normal());
    if (relative.empty() || *relative.begin() == "..")
        throw FolderRefusal(folder, Reason::outsideTheStart, EPERM);
    std::vector<std::string> components;
    for (const auto& part : relative)
        if (!part.empty() && part != ".")
            components.push_back(part.string());
    return components;
}

} // namespace platform::filesystem
