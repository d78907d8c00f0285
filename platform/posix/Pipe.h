#pragma once

#include "platform/posix/UniqueFd.h"

#include <string>

namespace platform::posix {

/// Both ends of a new pipe, each closed on exec: a child gets an end only where it is handed one.
struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;

    /// Throws `std::system_error` when the pipe cannot be made.
    static Pipe open();
};

/// Everything readable from `fd` until its end (or a read error).
std::string readToEnd(int fd);

} // namespace platform::posix
