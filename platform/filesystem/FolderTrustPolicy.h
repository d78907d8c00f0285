#pragma once

namespace platform::filesystem {

/// The rules by which a `TrustedFolderWalker` lets a privileged process pass through a folder that
/// others might have prepared: who may own it, whether others may write to it, what is done with a
/// link, where the walk starts and whether what it proved is kept. Every user of the walker has one
/// named policy below, so that the rules are read and reviewed side by side.
struct FolderTrustPolicy {
    /// Who may own a folder on the way.
    enum class Owner {
        root,
        /// Root or the user the process runs as (the same when it runs as root).
        rootOrRunningUser,
    };
    /// Whether a folder that its group or others may write to can be passed.
    enum class SharedFolders {
        refused,
        /// On the way, when it is sticky (as /tmp is): others may add entries there but not replace
        /// root's. Never the folder reached, where what others add would sit beside what is written.
        allowedOnTheWayWhenSticky,
    };
    /// What is done with a link in place of a folder below the start.
    enum class Links {
        /// Refused with ELOOP, never followed.
        refused,
        /// Followed when the link itself is root's: its target is walked from `/` (or from the folder
        /// holding the link, when relative), every folder on that way proved by the same rules and
        /// every link on it followed only on the same terms, at most 40 in one walk.
        followedWhenRoots,
    };
    /// Where the walk starts.
    enum class Start {
        /// At `/`: every folder from there down is proved.
        fileSystemRoot,
        /// At a base the caller names, which is proved itself; the path must lie below it. The base
        /// is configuration, so a link to it is followed.
        givenBase,
        /// At the folder itself, opened by its path without following a link at its last component;
        /// only that folder is proved, not the ones above it.
        folderItself,
    };
    /// How the folders proved are held open.
    enum class Handles {
        /// Readable descriptors: entries are listed, made and removed relative to them.
        readable,
        /// `O_PATH` descriptors, which need only search permission: enough to name entries through.
        pathOnly,
    };
    /// Whether what a walk proved is kept for the next walk.
    enum class Cache {
        /// Every walk opens and proves every folder again.
        none,
        /// The folders stay open and watched (`VerifiedFolderCache`): a later walk passes a kept
        /// folder without a system call while no change that could alter the walk was noticed, and
        /// proves it again with one `fstatat` otherwise. Sound only where shared folders and links are
        /// refused, so that no one but a folder's owner can change it and its path names it.
        watched,
    };

    Owner owner;
    SharedFolders sharedFolders;
    Links links;
    Start start;
    Handles handles;
    Cache cache;
};

/// The folders root writes for every user below the platform root: created on demand with the mode
/// the caller gives, walked on every file call, so the proofs are kept. A user running the installer
/// for the machine without root owns the folders it made.
inline constexpr FolderTrustPolicy machineFolderTrust{
    .owner = FolderTrustPolicy::Owner::rootOrRunningUser,
    .sharedFolders = FolderTrustPolicy::SharedFolders::refused,
    .links = FolderTrustPolicy::Links::refused,
    .start = FolderTrustPolicy::Start::givenBase,
    .handles = FolderTrustPolicy::Handles::readable,
    .cache = FolderTrustPolicy::Cache::watched,
};

/// The folders root blesses helpers and writes service files into, anywhere on the system: checked
/// once per blessing from `/`, through the system's own links (such as /var/run) and sticky folders
/// (such as /tmp) on the way.
inline constexpr FolderTrustPolicy serviceFolderTrust{
    .owner = FolderTrustPolicy::Owner::root,
    .sharedFolders = FolderTrustPolicy::SharedFolders::allowedOnTheWayWhenSticky,
    .links = FolderTrustPolicy::Links::followedWhenRoots,
    .start = FolderTrustPolicy::Start::fileSystemRoot,
    .handles = FolderTrustPolicy::Handles::readable,
    .cache = FolderTrustPolicy::Cache::none,
};

/// The folder holding a privileged service's socket, checked by a client of any user before it
/// connects through the very folder it checked: root's alone, nothing more.
inline constexpr FolderTrustPolicy serviceSocketFolderTrust{
    .owner = FolderTrustPolicy::Owner::root,
    .sharedFolders = FolderTrustPolicy::SharedFolders::refused,
    .links = FolderTrustPolicy::Links::refused,
    .start = FolderTrustPolicy::Start::folderItself,
    .handles = FolderTrustPolicy::Handles::pathOnly,
    .cache = FolderTrustPolicy::Cache::none,
};

} // namespace platform::filesystem
