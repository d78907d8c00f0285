#pragma once

namespace qvdaemon {

/// Registers "versionProvider": a new VersionProvider on every resolution.
void registerVersionProvider();

} // namespace qvdaemon
