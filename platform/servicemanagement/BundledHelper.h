#pragma once

#include <filesystem>
#include <string>

namespace platform::servicemanagement {

/// A privileged helper as an application bundle carries it: `Contents/Library/LaunchServices/<label>`
/// and the requirement the bundle's `SMPrivilegedExecutables` names for it.
struct BundledHelper {
    std::string label;
    std::filesystem::path executable;
    std::string requirement;

    /// Looks the helper up in a bundle folder whose program is open as `program`. The requirement comes
    /// from the Info.plist that the program's signature seals, never from bytes no signature covers.
    /// Throws the service-management error `toolNotValid` for a label that is not a plain reverse-DNS
    /// name, a bundle without a requirement for it, or a helper that is not a regular file, and
    /// `invalidSignature` when the program's signature fails or does not seal the Info.plist read.
    static BundledHelper find(const std::filesystem::path& bundlePath, const std::string& label, int program);
};

/// Whether a label is a reverse-DNS name that can name a file: letters, digits, '-', '_' and '.'
/// separated parts, none empty.
bool isPlainLabel(const std::string& label);

} // namespace platform::servicemanagement
