#pragma once

#include <filesystem>

namespace platform::servicemanagement {

/// Makes sure a folder that root will write into cannot be changed under it by anyone else: every
/// folder from `/` down to it passes `serviceFolderTrust` (root's and writable by no one else, though
/// a sticky folder such as /tmp may be; a link on the way only when it is root's). Missing folders
/// are created (mode 0755). Throws `internalFailure` naming the first folder that fails.
void ensureTrustedFolder(const std::filesystem::path& folder);

} // namespace platform::servicemanagement
