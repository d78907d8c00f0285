#pragma once

#include <optional>
#include <string_view>

namespace platform::cli {

/// The shells for which completion scripts are generated.
enum class Shell { bash, zsh, fish };

/// "bash", "zsh" or "fish".
std::string_view shellName(Shell shell);
std::optional<Shell> shellNamed(std::string_view name);

} // namespace platform::cli
