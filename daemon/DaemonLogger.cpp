/*
 * Gives the daemon one logger, built on first call and shared afterwards.
 */
#include "daemon/DaemonLogger.h"

namespace qvdaemon {

const platform::log::Logger& daemonLogger()
{
    static const platform::log::Logger logger("com.quorvel.QVInstallerApp", "qvinstallerd");
    return logger;
}

} // namespace qvdaemon
