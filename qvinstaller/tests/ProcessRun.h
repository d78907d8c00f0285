#pragma once

#include <map>
#include <string>
#include <vector>

namespace qvinstaller::testing {

struct ProcessResult {
    int status;
    std::string out;
    std::string err;
};

/// Runs a program with exactly the given environment (plus PATH), collecting both output streams.
ProcessResult runProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment);

/// Runs a program with the given environment (plus PATH and TERM) in a new terminal that is its standard
/// input, output and error; what the terminal showed, with the terminal's line ends as "\r\n".
ProcessResult runInTerminal(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment);

/// Whether this process may run others as the unprivileged user 65534.
bool canRunUnprivileged();

} // namespace qvinstaller::testing
