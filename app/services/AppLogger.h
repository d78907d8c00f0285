#pragma once

#include "platform/log/Logger.h"

namespace app {

/// The application's logger (category "app"), made once on first use; every line of the
/// application's own code goes through it.
const platform::log::Logger& logger();

} // namespace app
