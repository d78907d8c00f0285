#pragma once

#include <filesystem>
#include <string>

namespace platform::analytics {

/// The anonymous id kept in `folder`, made and stored on first use so that it survives restarts.
/// When it cannot be stored, a fresh id serves this run.
std::string loadOrCreateAnonymousId(const std::filesystem::path& folder);

} // namespace platform::analytics
