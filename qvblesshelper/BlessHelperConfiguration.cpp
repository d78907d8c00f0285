/*
 * Loads the bless helper's configuration from a property list that must be a regular file owned by
 * uid 0 and not writable by group or others, reached through a folder handle that trustedFolder
 * returns. readTrusted opens the file relative to that folder handle and checks the open
 * descriptor, so the bytes parsed are those of the file that was checked. load then parses them,
 * requires an absolute PlatformRoot string and a Labels array, and copies the string entries of
 * that array. Every refusal goes through unusable, which throws internalFailure naming the file.
 */
#include "qvblesshelper/BlessHelperConfiguration.h"

#include "platform/foundation/PropertyList.h"
#include "platform/posix/UniqueFd.h"
#include "platform/servicemanagement/ServiceManagementError.h"
#include "platform/servicemanagement/TrustedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace qvblesshelper {

using namespace platform::servicemanagement;
using platform::PropertyList;

namespace {

// Never returns, so callers can use it to end a failed check. The message is the path followed by
// the reason, e.g. "The configuration /x.plist cannot be read".
[[noreturn]] void unusable(const std::filesystem::path& file, const std::string& why)
{
    throw serviceManagementError(SMErrorCode::internalFailure, "The configuration " + file.string() + " " + why);
}

// Read relative to its folder as proved: a path read first and proved after could name two files.
std::string readTrusted(const std::filesystem::path& file)
{
    const auto folder = trustedFolder(file.parent_path());
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps a FIFO placed
    // there from blocking the open. UniqueFd closes the descriptor on every exit, including the
    // throws below.
    const platform::posix::UniqueFd fd(::openat(folder->fd(), file.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        unusable(file, "cannot be read");
    struct stat status {};
    // The checks run on the open descriptor rather than the path, so a rename after the open
    // cannot swap in another file. An owner other than uid 0, or a group- or world-write bit, is
    // refused.
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != 0 || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        unusable(file, "is not root's alone");
    std::string text;
    char buffer[4096];
    ssize_t read = 0;
    // Reads in 4096-byte chunks until read returns 0 or less, appending exactly the count returned
    // each time.
    while ((read = ::read(fd.get(), buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(read));
    return text;
}

} // namespace

BlessHelperConfiguration BlessHelperConfiguration::load(const std::filesystem::path& file)
{
    const std::string text = readTrusted(file);
    PropertyList plist;
    try {
        // Parse failures arrive as platform::Error and are rethrown through unusable, so every
        // failure of load carries internalFailure.
        plist = PropertyList::fromXml(text);
    } catch (const platform::Error&) {
        unusable(file, "is no property list");
    }
    BlessHelperConfiguration configuration;
    const PropertyList* root = plist.find("PlatformRoot");
    const PropertyList* labels = plist.find("Labels");
    // A PlatformRoot that is missing, not a string, or relative like "opt/qv" is refused;
    // "/opt/qv" passes.
    if (root == nullptr || root->string() == nullptr || !std::filesystem::path(*root->string()).is_absolute())
        unusable(file, "names no absolute PlatformRoot");
    if (labels == nullptr || labels->array() == nullptr)
        unusable(file, "names no Labels");
    configuration.platformRoot = *root->string();
    // Non-string entries in Labels are skipped rather than refused. An empty array yields an empty
    // label list, which matches no label.
    for (const auto& label : *labels->array())
        if (label.string() != nullptr)
            configuration.labels.push_back(*label.string());
    return configuration;
}

} // namespace qvblesshelper
