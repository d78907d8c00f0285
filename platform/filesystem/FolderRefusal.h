#pragma once

#include "platform/foundation/Error.h"

#include <filesystem>

namespace platform::filesystem {

/// A folder a `TrustedFolderWalker` did not pass, and why: a POSIX error whose code is the errno value
/// the refusal stands for, with the folder and the reason kept for the caller's own words.
class FolderRefusal : public platform::Error {
public:
    enum class Reason {
        /// Owned by someone the policy does not trust (EPERM).
        anotherUsersFolder,
        /// Its group or others may write to it (EPERM).
        openToOthers,
        /// A link where the policy refuses links (ELOOP).
        link,
        /// A link that is not root's where the policy follows root's links (EPERM).
        anotherUsersLink,
        /// Something other than a folder (ENOTDIR).
        notAFolder,
        /// Not below the base the walk starts at (EPERM).
        outsideTheStart,
        /// The system failed to reach or make it; the code is the system's error.
        unreachable,
    };

    FolderRefusal(std::filesystem::path folder, Reason reason, int errnoValue);

    const std::filesystem::path& folder() const { return folder_; }
    Reason reason() const { return reason_; }

private:
    std::filesystem::path folder_;
    Reason reason_;
};

} // namespace platform::filesystem
