#pragma once

#include "platform/filesystem/VerifiedFolder.h"
#include "platform/posix/UniqueFd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::filesystem {

/// The folders a `TrustedFolderWalker` opened and found trusted, kept open between its walks so that a
/// later walk need not open them again. A folder is handed out shared: one that is replaced in the
/// cache stays open for whoever still works in it.
///
/// Each kept folder is watched (inotify) for changes to itself (owner, mode, a move, its removal) and
/// to its entries. A kept folder stays proven until a change is noticed that could alter a walk: any
/// change to a kept folder itself, or an entry named like a kept folder appearing, going or changing.
/// Then every kept folder must be proved again before use. The files written in a walked folder (and
/// their temporary copies) are not folders of a walk, so writing them proves nothing false.
class VerifiedFolderCache {
public:
    using Folder = VerifiedFolder;

    /// A kept folder, and whether no change was noticed since it was last proved.
    struct Kept {
        std::shared_ptr<const Folder> folder;
        bool proven = false;
        bool watched = false;
    };

    static VerifiedFolderCache& shared();

    VerifiedFolderCache();
    VerifiedFolderCache(const VerifiedFolderCache&) = delete;
    VerifiedFolderCache& operator=(const VerifiedFolderCache&) = delete;

    /// Takes in the changes noticed since the last call; run before each walk. Answers the count of
    /// times proofs were forgotten, which a walk hands back with what it proved: a proof made before
    /// a change that another walk noticed meanwhile is not kept.
    std::uint64_t noticeChanges();
    /// The folder kept under `path` (null when none), and whether it is still proven.
    Kept find(const std::string& path) const;
    /// Starts watching the open folder `fd`; to be called before the folder is checked, so that no
    /// change after the check goes unnoticed. Answers which queue watches it, none when it cannot be
    /// watched (then it is never proven).
    std::optional<std::uint64_t> watch(int fd);
    /// Keeps a folder found trusted, proven when it was watched (on the queue still in use) before it
    /// was checked.
    void store(const std::string& path, std::shared_ptr<const Folder> folder, std::optional<std::uint64_t> watchedOn,
               std::uint64_t generation);
    /// Marks a kept folder proved again by the caller since `noticeChanges` answered `generation`.
    void markProven(const std::string& path, std::uint64_t generation);

private:
    void forgetProofs();
    bool namesKeptFolder(const std::string& name) const;

    /// The folders walked are a handful; beyond this many, paths are not the ones used over and
    /// over, and the cache starts again rather than hold descriptors without bound.
    static constexpr std::size_t capacity = 64;

    mutable std::mutex mutex_;
    std::map<std::string, Kept> folders_;
    posix::UniqueFd notifications_;
    /// Which inotify queue is in use: the cache starts a new one when it starts again.
    std::uint64_t queue_ = 0;
    std::uint64_t forgotten_ = 0;
};

} // namespace platform::filesystem
