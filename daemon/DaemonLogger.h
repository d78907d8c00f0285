#pragma once

#include "platform/log/Logger.h"

namespace qvdaemon {

/// The daemon's one logger, made on first use.
const platform::log::Logger& daemonLogger();

} // namespace qvdaemon
