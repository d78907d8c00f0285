#pragma once

#include "platform/log/Logger.h"

namespace platform::analytics {

/// The logger of the analytics client, under the subsystem the program named for the platform.
platform::log::Logger analyticsLog();

} // namespace platform::analytics
