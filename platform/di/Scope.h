#pragma once

namespace platform::di {

/// `unique`: a new value at every resolution. `shared`: the same object for as long as some holder
/// keeps it alive, then a new one.
enum class Scope { unique, shared };

} // namespace platform::di
