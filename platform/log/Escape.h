#pragma once

#include <string>
#include <string_view>

namespace platform::log {

/// `text` with every control character (C0, DEL and C1), every byte that is not valid UTF-8 and the
/// backslash written as a C-style escape (`\n`, `\t`, `\r`, `\\`, `\xHH`), so that a value from outside
/// can neither start a line of its own nor drive a terminal. Valid printable UTF-8 is kept as it is.
std::string escapeControlCharacters(std::string_view text);

} // namespace platform::log
