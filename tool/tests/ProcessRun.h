#pragma once

#include <map>
#include <string>
#include <vector>

namespace tool::testing {

struct ProcessResult {
    int status;
    std::string out;
    std::string err;
};

/// Runs a program with exactly the given environment (plus PATH), collecting both output streams.
ProcessResult runProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment);

/// Whether this process may run others as the unprivileged user 65534.
bool canRunUnprivileged();

} // namespace tool::testing
