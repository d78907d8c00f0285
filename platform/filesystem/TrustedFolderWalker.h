#pragma once

#include "platform/filesystem/FolderRefusal.h"
#include "platform/filesystem/FolderTrustPolicy.h"
#include "platform/filesystem/VerifiedFolder.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::filesystem {

/// Reaches a folder the way a privileged process must when others may have planted links or loosened
/// modes on the way: from where its policy starts, every folder is opened relative to the one above
/// (`openat`, never following a link) and proved against the policy on the open descriptor, so that
/// what was proved is what is used. A link the policy follows is read and walked the same way, every
/// folder on its way proved as any other. The folder reached is handed back open; the caller works
/// relative to it.
///
/// A folder that is not passed throws `FolderRefusal`, naming the folder and the reason.
class TrustedFolderWalker {
public:
    /// Where walks begin: the start as proved, and the cache's count of forgotten proofs when the walk
    /// took in the changes noticed (zero without a cache).
    struct Start {
        std::shared_ptr<const VerifiedFolder> folder;
        std::uint64_t generation = 0;
    };

    /// `base` is where a `givenBase` walk starts; the other starts do not use it.
    explicit TrustedFolderWalker(const FolderTrustPolicy& policy, std::filesystem::path base = {});

    /// The folder at `folder` (below the start), every folder on the way proved as the policy says.
    /// Missing folders are made with `createMissing` when it is given, whatever the umask, through
    /// readable handles.
    std::shared_ptr<const VerifiedFolder> reach(const std::filesystem::path& folder,
                                                std::optional<mode_t> createMissing = std::nullopt) const;

    /// The folder a `fileSystemRoot` or `givenBase` walk starts at, opened and proved, after taking in
    /// the changes noticed when the policy keeps its proofs.
    Start begin() const;
    /// The folder `components` below `start`, each folder on the way proved in turn.
    std::shared_ptr<const VerifiedFolder> walk(const Start& start, std::span<const std::string> components,
                                               std::optional<mode_t> createMissing) const;
    /// Whether a folder kept from an earlier walk at `path` (the start's path and the components
    /// below it, joined by '/') is still proven: no change that could alter it was noticed since.
    bool keptUnchanged(const std::string& path) const;
    /// Refuses unless the policy trusts the folder open on `fd` (found at `folder`); answers what
    /// `fstat` said of it. For a folder the caller opened itself, relative to one the walk reached.
    struct stat prove(int fd, const std::filesystem::path& folder) const;

private:
    class Way;

    std::shared_ptr<const VerifiedFolder> openStart(const std::filesystem::path& path, std::uint64_t generation) const;
    void step(Way& way, const std::string& name, std::optional<mode_t> createMissing, const std::string& key,
              std::uint64_t generation) const;
    void followLink(Way& way, const std::string& name, const std::filesystem::path& reached) const;
    void climb(Way& way) const;
    void proveDestination(const Way& way) const;
    std::optional<FolderRefusal::Reason> distrust(const struct stat& info) const;
    bool stillTrusted(const std::shared_ptr<const VerifiedFolder>& kept, const struct stat& info) const;
    std::vector<std::string> componentsBelowStart(const std::filesystem::path& folder) const;
    int openFlags() const;

    FolderTrustPolicy policy_;
    std::filesystem::path start_;
    bool cached_;
};

} // namespace platform::filesystem
