#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform::analytics {

/// One HTTP request as the client builds it; the request hook may rewrite any part of it.
struct HttpRequest {
    /// Absent when a hook could not form one; such a request cannot be sent.
    std::optional<std::string> url;
    std::string method;
    std::map<std::string, std::string> headers;
    std::string body;
};

} // namespace platform::analytics
