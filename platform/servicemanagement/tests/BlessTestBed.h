#pragma once

#include "TestProcess.h"

#include "platform/testsupport/BuildFolder.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::servicemanagement::testing {

inline constexpr const char* daemonLabel = "com.quorvel.QVInstallerApp.qvinstallerd";

using platform::testing::buildFolder;

/// A temporary platform root that trusts the build's anchors, and application bundles to bless from.
/// Ends every daemon blessed into it.
class BlessTestBed {
public:
    BlessTestBed();
    ~BlessTestBed();

    const std::filesystem::path& root() const { return root_.path(); }
    std::filesystem::path blessedHelper() const;

    /// An application bundle with the probe as its program (the one signed as the application, or
    /// `probe`: a test program's name or any program's path), the application's Info.plist and `helper`
    /// as the bundled daemon.
    std::filesystem::path makeBundle(const std::filesystem::path& helper, const std::string& probe = "bless_probe");

    /// How an attacker who can write the bundle would weaken the requirement its Info.plist names for
    /// the helper: to the anchor and the label alone, any team's helper.
    enum class InfoPlistEdit { rewriteInPlace, replaceFile };
    static void weakenHelperRequirement(const std::filesystem::path& bundle, InfoPlistEdit edit);

    /// The probe of a bundle, run as root or through `wrap` (another user), with this root.
    std::unique_ptr<TestProcess> probe(const std::filesystem::path& bundle, const std::vector<std::string>& wrap = {}) const;

    /// Asks the daemon of this root for its configuration as the application does; the answer line.
    std::string handshake() const;

    /// Every file under the root, relative to it, with its contents' size, sorted.
    std::map<std::string, std::uintmax_t> files() const;

private:
    platform::testing::TemporaryFolder root_;
    platform::testing::TemporaryFolder bundles_;
    int bundleCount_ = 0;
};

} // namespace platform::servicemanagement::testing
