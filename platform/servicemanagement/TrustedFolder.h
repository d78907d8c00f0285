#pragma once

#include "platform/filesystem/VerifiedFolder.h"

#include <filesystem>
#include <memory>

namespace platform::servicemanagement {

/// Makes sure a folder that root will write into cannot be changed under it by anyone else: every
/// folder from `/` down to it passes `serviceFolderTrust` (root's and writable by no one else, though
/// a sticky folder such as /tmp may be on the way; a link only when it is root's and every folder on
/// its way passes too). Missing folders are created (mode 0755). Answers the folder open, to work in
/// relative to it; throws `internalFailure` naming the first folder that fails.
std::shared_ptr<const platform::filesystem::VerifiedFolder> ensureTrustedFolder(const std::filesystem::path& folder);

/// The same for a folder that root reads from, which must be there already.
std::shared_ptr<const platform::filesystem::VerifiedFolder> trustedFolder(const std::filesystem::path& folder);

} // namespace platform::servicemanagement
