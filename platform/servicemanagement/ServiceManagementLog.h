#pragma once

#include "platform/log/Logger.h"

namespace platform::servicemanagement {

/// The logger of job blessing, under the subsystem the program named for the platform.
platform::log::Logger serviceManagementLog();

} // namespace platform::servicemanagement
