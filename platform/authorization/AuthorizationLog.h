#pragma once

#include "platform/log/Logger.h"

namespace platform::authorization {

/// The logger of authorization and blessing.
const platform::log::Logger& authorizationLog();

} // namespace platform::authorization
