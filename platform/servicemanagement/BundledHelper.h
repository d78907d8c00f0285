#pragma once

#include "platform/posix/UniqueFd.h"

#include <filesystem>
#include <string>

namespace platform::servicemanagement {

/// A privileged helper as an application bundle carries it: `Contents/Library/LaunchServices/<label>`,
/// open, and the requirement the bundle's `SMPrivilegedExecutables` names for it.
struct BundledHelper {
    std::string label;
    posix::UniqueFd file;
    std::string requirement;

    /// Looks the helper up in a bundle folder whose program is open as `program`. The requirement comes
    /// from the Info.plist that the program's signature seals, never from bytes no signature covers.
    /// The bundle's files are opened as `openBundleFile` does. Throws the service-management error
    /// `toolNotValid` for a label that is not a plain reverse-DNS name, a bundle without a requirement
    /// for it, or a helper it cannot open, and `invalidSignature` when the program's signature fails or
    /// does not seal an Info.plist it can read; each with one message, whatever the reason.
    static BundledHelper find(const std::filesystem::path& bundlePath, const std::string& label, int program);
};

/// Whether a label is a reverse-DNS name that can name a file: letters, digits, '-', '_' and '.'
/// separated parts, none empty.
bool isPlainLabel(const std::string& label);

} // namespace platform::servicemanagement
