#pragma once

#include "platform/log/Logger.h"

namespace platform::analytics {

/// The logger of the analytics client.
const platform::log::Logger& analyticsLog();

} // namespace platform::analytics
