/*
 * Builds a throwaway machine layout in a temporary folder, with a home and a platform root. It
 * also offers static helpers that read a file whole or write one after creating its parent
 * folders.
 */
#include "TemporaryMachine.h"

#include <fstream>
#include <sstream>

namespace qvinstaller::testing {

namespace fs = std::filesystem;

TemporaryMachine::TemporaryMachine()
{
    home_ = folder_ / "home";
    root_ = folder_ / "root";
    fs::create_directories(home_);
    fs::create_directories(root_);
    // The unprivileged runs must be able to walk in.
    fs::permissions(folder_.path(), fs::perms(0755));
}

std::string TemporaryMachine::contents(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    // A file that can't be opened reads as the marker text, so tests can compare absence like any
    // other contents.
    if (!stream)
        return "<missing>";
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

void TemporaryMachine::write(const fs::path& file, const std::string& contents)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
}

} // namespace qvinstaller::testing
