#pragma once

#include "platform/log/Argument.h"

#include <span>
#include <string>
#include <string_view>

namespace platform::log {

/// Renders a format string of the system log: `%s`, `%d`, `%ld`, `%u`, `%@`, each optionally with
/// `{public}` or `{private}`, and `%%`. Strings and objects are private unless marked public and are
/// kept as `<private>`; numbers are public unless marked private. A missing argument renders as
/// `(null)`; extra arguments are ignored. Shown values have their control characters escaped, so that
/// no value can make a line of its own.
std::string render(std::string_view format, std::span<const Argument> arguments);

} // namespace platform::log
