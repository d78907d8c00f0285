#pragma once

namespace app {

/// Names the product to the platform's facilities, which know none: the subsystem their log lines
/// carry and the polkit action the administrator right asks for. Called once at start-up, before
/// anything logs or asks for a right.
void namePlatformFacilities();

} // namespace app
