/*
 * Builds the application's logger once, as a function-local static.
 */
#include "app/services/AppLogger.h"

namespace app {

const platform::log::Logger& logger()
{
    static const platform::log::Logger appLogger("com.quorvel.QVInstallerApp", "app");
    return appLogger;
}

} // namespace app
