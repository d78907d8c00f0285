#pragma once

#include "platform/log/Logger.h"

namespace platform::authorization {

/// The logger of authorization and blessing, under the subsystem the program named for the platform.
platform::log::Logger authorizationLog();

} // namespace platform::authorization
