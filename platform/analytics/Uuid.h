#pragma once

#include <string>

namespace platform::analytics {

/// A random (version 4) UUID in upper-case canonical form; safe to call from any thread.
std::string makeUuid();

} // namespace platform::analytics
