/*
 * Does the root side of blessing. It finds the helper in the bundle and copies it to a root-only
 * staged file, hashing the bytes as they are written. It checks that copy and the caller, then
 * builds the launchd property list and systemd units from the list embedded in the copy. It stages
 * those too and commits all four files only after every check and write has passed, then starts
 * the job.
 */
#include "platform/servicemanagement/BlessInstaller.h"

#include "platform/codesign/ProgramHasher.h"
#include "platform/codesign/VerificationCache.h"
#include "platform/servicemanagement/BundledHelper.h"
#include "platform/servicemanagement/HelperChecks.h"
#include "platform/servicemanagement/JobStarter.h"
#include "platform/servicemanagement/ServiceManagementError.h"
#include "platform/servicemanagement/ServiceManagementLog.h"
#include "platform/servicemanagement/StagedFile.h"
#include "platform/servicemanagement/SystemdUnits.h"
#include "platform/servicemanagement/TrustedFolder.h"

namespace platform::servicemanagement {

namespace fs = std::filesystem;

namespace {

// Verifies the copy with the hash taken while it was written, for the checks that follow to find in
// the cache; a failure is theirs to report, as blessing's own error.
void verifyAsWritten(int copy, const std::optional<codesign::WrittenProgramHash>& written)
{
    // Without a hash taken during the write, there is nothing to put in the cache.
    if (!written)
        return;
    // A failure is dropped here because checkHelperSignature verifies the same copy again and
    // reports it.
    try {
        codesign::VerificationCache::shared().verify(copy, *written);
    } catch (const platform::Error&) {
    }
}

} // namespace

fs::path BlessInstaller::helperPath(const fs::path& platformRoot, const std::string& label)
{
    // For root "/" and label "com.example.helper" this gives
    // "/Library/PrivilegedHelperTools/com.example.helper".
    return platformRoot / "Library/PrivilegedHelperTools" / label;
}

fs::path BlessInstaller::launchdPlistPath(const fs::path& platformRoot, const std::string& label)
{
    // The label gets ".plist" appended, so "a.b" becomes "Library/LaunchDaemons/a.b.plist".
    return platformRoot / "Library/LaunchDaemons" / (label + ".plist");
}

fs::path BlessInstaller::unitFolder(const fs::path& platformRoot)
{
    return platformRoot / "etc/systemd/system";
}

void BlessInstaller::install(const fs::path& bundlePath, const std::string& label, int callerExecutable,
                             const fs::path& platformRoot)
{
    const BundledHelper helper = BundledHelper::find(bundlePath, label, callerExecutable);
    const fs::path helperDestination = helperPath(platformRoot, label);
    const fs::path plistDestination = launchdPlistPath(platformRoot, label);
    const fs::path units = unitFolder(platformRoot);
    // The folder handles returned here are what each StagedFile writes into.
    const auto helperFolder = ensureTrustedFolder(helperDestination.parent_path());
    const auto plistFolder = ensureTrustedFolder(plistDestination.parent_path());
    const auto unitsFolder = ensureTrustedFolder(units);
    ensureTrustedFolder(platformRoot / "run");

    // What is checked is the root-only copy, which nobody can change before it is put in place. Its
    // program bytes are hashed as they are written, not read back.
    StagedFile copy(helperFolder, helperDestination);
    // The hasher is tied to the bundle's helper file; the bytes it gets come through the callback
    // below.
    codesign::ProgramHasher programHasher(helper.file.get());
    // Each piece is hashed exactly as copyFrom writes it, so the hash matches the copy without
    // reading it back.
    copy.copyFrom(helper.file.get(), [&programHasher](std::string_view piece) {
        programHasher.add({reinterpret_cast<const unsigned char*>(piece.data()), piece.size()});
    });
    // 0755 makes the copy executable.
    copy.finish(0755);
    verifyAsWritten(copy.descriptor(), programHasher.finish(copy.descriptor()));
    // Every check reads the staged copy's descriptor, never the bundle's file, so the bytes
    // checked are the bytes installed.
    checkHelperSignature(copy.descriptor(), helper);
    checkAuthorizedClient(copy.descriptor(), callerExecutable);

    // The property list also comes from the checked copy.
    PropertyList launchdPlist = embeddedLaunchdPlist(copy.descriptor(), label);
    // Program is overwritten with the installed path, so the job runs the checked copy whatever
    // the embedded list named.
    launchdPlist.set("Program", helperDestination.string());
    // The units are derived after Program is set, so they pick up the installed path.
    const SystemdUnits systemdUnits = SystemdUnits::make(launchdPlist, platformRoot);

    StagedFile plist(plistFolder, plistDestination);
    plist.write(launchdPlist.toXml());
    plist.finish(0644);
    StagedFile socketUnit(unitsFolder, units / (label + ".socket"));
    socketUnit.write(systemdUnits.socketUnit);
    socketUnit.finish(0644);
    StagedFile serviceUnit(unitsFolder, units / (label + ".service"));
    serviceUnit.write(systemdUnits.serviceUnit);
    serviceUnit.finish(0644);

    // No commit happens until all four files are staged and every check has passed.
    copy.commit();
    plist.commit();
    socketUnit.commit();
    serviceUnit.commit();
    serviceManagementLog().info("Installed %{public}s in %{public}s", {label, helperDestination.string()});

    // Starting comes after the commits, so the job runs the new files.
    JobStarter::start(label, helperDestination, systemdUnits.sockets, platformRoot);
}

} // namespace platform::servicemanagement
