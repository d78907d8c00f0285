#include "TemporaryMachine.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvinstaller::testing {

namespace fs = std::filesystem;

TemporaryMachine::TemporaryMachine()
{
    std::string pattern = (fs::temp_directory_path() / "qvinstaller-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    home_ = folder_ / "home";
    root_ = folder_ / "root";
    fs::create_directories(home_);
    fs::create_directories(root_);
    // The unprivileged runs must be able to walk in.
    fs::permissions(folder_, fs::perms(0755));
}

TemporaryMachine::~TemporaryMachine()
{
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string TemporaryMachine::contents(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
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
