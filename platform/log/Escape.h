#pragma once

#include <string>
#include <string_view>

namespace platform::log {

/// `text` with every control character (C0, DEL and C1), the Unicode line and paragraph separators,
/// every format character (category Cf: direction marks, embeddings, overrides, isolates, zero-width
/// spaces and joiners, the soft hyphen, the byte-order mark, tags, ...), every byte that is not valid
/// UTF-8 and the backslash written as C-style escapes (`\n`, `\t`, `\r`, `\\`, `\xHH` for each byte),
/// so that a value from outside can neither start a line of its own, reorder or hide the text a reader
/// sees, nor drive a terminal. Other valid UTF-8 is kept as it is.
std::string escapeControlCharacters(std::string_view text);

} // namespace platform::log
