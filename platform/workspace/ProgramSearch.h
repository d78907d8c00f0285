#pragma once

#include <string>

namespace platform::workspace {

/// Whether a program named in a desktop entry (`TryExec`, the first word of `Exec`) is there to run.
class ProgramSearch {
public:
    /// A name with a `/` is a path; any other name is looked up in the folders of `PATH` (the
    /// system's default search path when it is unset). True when it names an executable file.
    static bool isInstalled(const std::string& program);
};

} // namespace platform::workspace
