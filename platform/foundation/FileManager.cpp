/*
 * Implements `FileManager` with `std::filesystem` and POSIX calls, turning failures into
 * `platform::Error` in the POSIX domain. `createFile` writes to a randomly named hidden sibling
 * and renames it over the target. The target is therefore replaced in one step, or left as it was
 * when any step fails. `urls` maps only the application-support folder, for the user, local and
 * system domains. `defaultManager` is a single function-local instance.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/PlatformRoot.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

namespace platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::error_code& error)
{
    throw Error::posix(error.value());
}

std::string temporarySibling(const fs::path& target)
{
    // One generator per thread, seeded once. Example: target `/d/f` gives `/d/.f.<number>`, in the
    // same folder, so the later rename stays within one filesystem.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(random()))).string();
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    // `write` may write fewer bytes than asked, so the loop continues from where it stopped; an
    // interrupted call is retried.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

FileManager& FileManager::defaultManager()
{
    static FileManager manager;
    return manager;
}

void FileManager::copyItem(const fs::path& at, const fs::path& to)
{
    std::error_code error;
    // `symlink_status` does not follow links, so a dangling link at `to` also counts as existing
    // and is refused with EEXIST.
    if (fs::symlink_status(to, error).type() != fs::file_type::not_found)
        throw Error::posix(EEXIST);
    // `copy_symlinks` copies links as links instead of copying what they lead to.
    fs::copy(at, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        fail(error);
}

void FileManager::removeItem(const fs::path& at)
{
    std::error_code error;
    const auto status = fs::symlink_status(at, error);
    // Checked before `error`, so a missing item is always reported as ENOENT.
    if (status.type() == fs::file_type::not_found)
        throw Error::posix(ENOENT);
    if (error)
        fail(error);
    // `remove_all` removes a link itself, not what it leads to.
    fs::remove_all(at, error);
    if (error)
        fail(error);
}

void FileManager::createDirectory(const fs::path& at, bool withIntermediateDirectories,
                                  const std::optional<FileAttributes>& attributes)
{
    std::error_code error;
    if (withIntermediateDirectories) {
        fs::create_directories(at, error);
    } else if (::mkdir(at.c_str(), 0777) != 0) {
        error.assign(errno, std::generic_category());
    }
    if (error)
        fail(error);
    // The mode is set after creation so the umask cannot reduce it; it applies only to `at`, not
    // to the intermediate folders made.
    if (attributes && attributes->posixPermissions && ::chmod(at.c_str(), *attributes->posixPermissions) != 0)
        throw Error::posix(errno);
}

bool FileManager::fileExists(const std::string& atPath) const
{
    struct stat info {};
    // `stat` follows links, so a dangling link counts as not existing.
    return ::stat(atPath.c_str(), &info) == 0;
}

bool FileManager::createFile(const std::string& atPath, const std::optional<std::vector<std::uint8_t>>& contents,
                             const std::optional<FileAttributes>& attributes)
{
    const fs::path target(atPath);
    const std::string temporary = temporarySibling(target);
    // Without requested permissions the file gets 0666, reduced by the umask.
    const mode_t mode = attributes && attributes->posixPermissions ? *attributes->posixPermissions : 0666;
    // `O_EXCL` and `O_NOFOLLOW` make `open` fail rather than reuse or follow anything already at
    // the temporary name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, contents.value_or(std::vector<std::uint8_t>{}));
    if (ok && attributes && attributes->posixPermissions)
        ok = ::fchmod(fd, *attributes->posixPermissions) == 0;
    // Close always runs, and its failure also fails the write, since write errors can surface only
    // at close.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), atPath.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

std::vector<fs::path> FileManager::urls(SearchPathDirectory directory, SearchPathDomainMask domainMask) const
{
    std::vector<fs::path> found;
    // Any other directory gives an empty list.
    if (directory != SearchPathDirectory::applicationSupport)
        return found;
    // The domains are bit flags; found folders are listed in the order user, local, system.
    if (domainMask & userDomainMask)
        found.push_back(homeDirectory() / "Library/Application Support");
    if (domainMask & localDomainMask)
        found.push_back(underPlatformRoot("/Library/Application Support"));
    if (domainMask & systemDomainMask)
        found.push_back(underPlatformRoot("/System/Library/Application Support"));
    return found;
}

fs::path homeDirectory()
{
    // A non-empty `HOME` comes first, then the password entry of the effective user, and `/` as a
    // last resort.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

} // namespace platform
