#pragma once

#include <filesystem>
#include <string>

namespace platform::servicemanagement {

/// The part of blessing that runs as root.
class BlessInstaller {
public:
    /// Where the blessed helper, its launchd property list and its systemd units go under a root.
    static std::filesystem::path helperPath(const std::filesystem::path& platformRoot, const std::string& label);
    static std::filesystem::path launchdPlistPath(const std::filesystem::path& platformRoot, const std::string& label);
    static std::filesystem::path unitFolder(const std::filesystem::path& platformRoot);

    /// Installs the helper `label` of the bundle for the caller whose executable is open, taking the
    /// helper's requirement from the Info.plist the caller's signature seals: copies the helper to
    /// a root-only file beside `<root>/Library/PrivilegedHelperTools/<label>`, checks that copy against
    /// the bundle's requirement and the caller against its `SMAuthorizedClients`, writes its launchd
    /// property list (with `Program`) and its systemd units, puts the three in place and starts the
    /// job. Throws the service-management error of the first failure; until then the older helper and
    /// files stay as they were and nothing is left behind.
    static void install(const std::filesystem::path& bundlePath, const std::string& label, int callerExecutable,
                        const std::filesystem::path& platformRoot);
};

} // namespace platform::servicemanagement
