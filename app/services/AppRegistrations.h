#pragma once

namespace app {

/// Registers every service of the application in the shared container, the core's included.
void registerAppServices();

} // namespace app
