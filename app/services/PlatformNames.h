#pragma once

namespace app {

/// Names the product to the platform's facilities, which know none: the subsystem their log lines
/// carry, the polkit action the administrator right asks for, and the bundle's program through which
/// connections to the daemon go. Called once at start-up, before anything logs, asks for a right or
/// connects.
void namePlatformFacilities();

} // namespace app
