// Installs a privileged helper for the application that ran it through pkexec. It trusts nothing its
// caller hands it but the label: the platform root and the anchors come from its installed
// configuration, the bundle from the caller's own executable, and every check is made again here.
#include "platform/foundation/Error.h"
#include "platform/log/Logging.h"
#include "platform/servicemanagement/BlessHelperReport.h"
#include "platform/servicemanagement/BlessInstaller.h"
#include "platform/servicemanagement/InheritedState.h"
#include "platform/servicemanagement/ServiceManagementError.h"
#include "qv/BuildSettings.h"
#include "qvblesshelper/BlessHelperConfiguration.h"
#include "qvblesshelper/CallerProcess.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace platform::servicemanagement;
using namespace qvblesshelper;

namespace {

void bless(const std::string& label)
{
    if (::geteuid() != 0)
        throw serviceManagementError(SMErrorCode::authorizationFailure, "The bless helper must run as root");
    const auto configuration = BlessHelperConfiguration::load(QV_BLESS_HELPER_CONFIGURATION);
    if (std::find(configuration.labels.begin(), configuration.labels.end(), label) == configuration.labels.end())
        throw serviceManagementError(SMErrorCode::jobNotFound, "Not a job this helper blesses: " + label);
    // The code-signing layer finds its anchors under the platform root.
    ::setenv("QV_PLATFORM_ROOT", configuration.platformRoot.c_str(), 1);

    const CallerProcess caller = CallerProcess::parent();
    BlessInstaller::install(caller.bundlePath(), label, caller.executable(), configuration.platformRoot);
}

} // namespace

int main(int argc, char** argv)
{
    // pkexec hands over its caller's umask, limits and signal state; none of it may shape what root does.
    resetInheritedState();
    // Past a file-size limit that cannot be lifted, a write fails and the copy is abandoned cleanly
    // instead of this process being killed with its temporary file in place. The daemon it starts gets
    // every signal at its default again.
    ::signal(SIGXFSZ, SIG_IGN);
    ::clearenv();
    platform::log::Logging::setPlatformSubsystem(qv::build::logSubsystem);
    try {
        if (argc != 2)
            throw serviceManagementError(SMErrorCode::internalFailure, "usage: qvblesshelper <label>");
        bless(argv[1]);
        std::cout << BlessHelperReport::success() << std::flush;
        return EXIT_SUCCESS;
    } catch (const platform::Error& error) {
        std::cout << BlessHelperReport::failure(error) << std::flush;
        return EXIT_FAILURE;
    }
}
