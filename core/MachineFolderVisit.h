#pragma once

#include "platform/filesystem/TrustedFolderWalker.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace core {

/// One piece of the core's work in the machine's folders, such as an installation, during which
/// the folders are located once. While a visit lives on a thread, the first walk of a
/// `TrustedFolderTree` notices changes and proves the base as every walk does; the visit's later
/// walks go on from what that walk proved, and a folder already located is used again, so that each
/// later file operation works relative to its folder's handle without walking again. This is what
/// one walk followed by several operations in the folder it opened would do. A visit made while
/// another lives on the same thread adds nothing.
class MachineFolderVisit {
public:
    using Folder = platform::filesystem::VerifiedFolder;
    /// Where the visit's walks start: the base as its first walk proved it.
    using Start = platform::filesystem::TrustedFolderWalker::Start;

    MachineFolderVisit();
    ~MachineFolderVisit();
    MachineFolderVisit(const MachineFolderVisit&) = delete;
    MachineFolderVisit& operator=(const MachineFolderVisit&) = delete;

    /// The visit alive on this thread, none when there is none.
    static MachineFolderVisit* current();

    /// Where the visit's walks from `base` start, none before its first walk from there.
    std::optional<Start> startFrom(const std::string& base) const;
    void started(const std::string& base, Start start);
    /// The folder this visit located at `path` (under its base), null when none.
    std::shared_ptr<const Folder> located(const std::string& path) const;
    void keep(const std::string& path, std::shared_ptr<const Folder> folder);

private:
    bool outermost_;
    std::string base_;
    std::optional<Start> start_;
    std::map<std::string, std::shared_ptr<const Folder>> located_;
};

} // namespace core
