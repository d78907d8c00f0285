#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

namespace platform::cli {

/// "HTTPServerMain" -> "http-server-main": a word starts at a capital that follows a lower-case
/// letter or a digit, and at the last capital of a run of capitals that a lower-case letter follows.
std::string kebabCase(std::string_view name);

/// A type's name without its namespaces or template arguments ("qvinstaller::Install" -> "Install").
std::string unqualifiedTypeName(const std::type_info& type);

} // namespace platform::cli
