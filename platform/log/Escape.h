#pragma once

#include <string>
#include <string_view>

namespace platform::log {

/// `text` with every control character (C0, DEL and C1), the Unicode line and paragraph separators,
/// the direction marks, embeddings, overrides and isolates, every byte that is not valid UTF-8 and the
/// backslash written as C-style escapes (`\n`, `\t`, `\r`, `\\`, `\xHH` for each byte), so that a value
/// from outside can neither start a line of its own, reorder the text a reader sees, nor drive a
/// terminal. Other valid UTF-8 is kept as it is.
std::string escapeControlCharacters(std::string_view text);

} // namespace platform::log
