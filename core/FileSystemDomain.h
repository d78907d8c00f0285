#pragma once

namespace core {

/// The platform's search-path domain mask that selects an Application Support folder.
using FileSystemDomain = unsigned long;

/// The current user's folder.
inline constexpr FileSystemDomain userDomain = 1;
/// The machine's folder, used for every installation for all users.
inline constexpr FileSystemDomain localDomain = 2;
inline constexpr FileSystemDomain systemDomain = 8;

} // namespace core
