#pragma once

#include "platform/foundation/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::servicemanagement {

/// The one line the bless helper writes for its caller: "ok", or "error <code> <message>" for a
/// service-management error.
class BlessHelperReport {
public:
    static std::string success();
    static std::string failure(const platform::Error& error);
    /// The error a failure line carries; nothing for any other text.
    static std::optional<platform::Error> parse(std::string_view line);
};

} // namespace platform::servicemanagement
