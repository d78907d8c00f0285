/*
 * Gives tests the application's group without changing the machine. One function moves the process
 * into a private mount namespace with its own tmpfs /run and a bind-mounted copy of /etc/group
 * that has the group added. The other prefixes a command with setpriv words that run it as user
 * 65534 with that group.
 */
#include "ApplicationGroup.h"

#include "qv/BuildSettings.h"

#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qvdaemon::testing {

void enterNamespaceWithApplicationGroup()
{
    // Making / recursively private keeps the /run and /etc/group mounts below from propagating to
    // the host's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        throw std::runtime_error("cannot enter a private mount namespace");
    // In the namespace's own /run, which goes with it.
    if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        throw std::runtime_error("cannot mount a private /run");
    const std::filesystem::path groups = "/run/qv-test-group";
    std::filesystem::copy_file("/etc/group", groups);
    // The appended line gives the group no members; processes get it through setpriv's --regid.
    std::ofstream(groups, std::ios::app) << qv::build::appGroup << ":x:" << applicationGroupId << ":\n";
    if (::mount(groups.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
        throw std::runtime_error("cannot bind the group database");
}

std::vector<std::string> asApplicationUser(const std::vector<std::string>& command)
{
    std::vector<std::string> words{"/usr/bin/setpriv", "--reuid=65534", "--regid=" + std::to_string(applicationGroupId),
                                   "--clear-groups"};
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

} // namespace qvdaemon::testing
