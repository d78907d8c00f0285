#pragma once

#include "platform/log/Logger.h"

namespace platform::servicemanagement {

/// The logger of job blessing.
const platform::log::Logger& serviceManagementLog();

} // namespace platform::servicemanagement
