/*
 * Decides whether a program name leads to an executable regular file, either as a path or by
 * searching the colon-separated folders of `PATH` or the system default.
 */
#include "platform/workspace/ProgramSearch.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace platform::workspace {

namespace {

bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    // The regular-file test rules out directories, which can carry the execute bit too.
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

std::string searchPath()
{
    if (const char* path = std::getenv("PATH"))
        return path;
    // `confstr` answers the size including the terminating null, and 0 when there is no value.
    const std::size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size == 0)
        return "/bin:/usr/bin";
    std::string fallback(size, '\0');
    confstr(_CS_PATH, fallback.data(), size);
    // Drops the null that `confstr` wrote at the end.
    fallback.pop_back();
    return fallback;
}

} // namespace

bool ProgramSearch::isInstalled(const std::string& program)
{
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program);
    std::istringstream folders(searchPath());
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && isExecutableFile(std::filesystem::path(folder) / program))
            return true;
    return false;
}

} // namespace platform::workspace
