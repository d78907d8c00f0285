#pragma once

#include <string>
#include <vector>

namespace platform::cli::sample {

struct ShellResult {
    int status;
    std::string output;
};

/// Runs a program found on PATH with the given arguments and collects its standard output.
ShellResult runProgram(const std::vector<std::string>& arguments);

/// Whether a program is found on PATH.
bool programExists(const std::string& name);

} // namespace platform::cli::sample
