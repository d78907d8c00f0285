#pragma once

#include "platform/foundation/PropertyList.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A program's settings, kept per domain in `$XDG_CONFIG_HOME/<domain>.plist` (`~/.config` when unset).
/// `-Key value` pairs of the command line come first and are never written. Changes are written at
/// once (to a new file that replaces the old one); changes made by other processes show on the next
/// read. Safe to use from any thread.
class UserDefaults {
public:
    /// The running program's defaults: the domain is the main bundle's identifier, else the
    /// executable's name.
    static UserDefaults& standard();

    /// Hands the process's command line to the argument domain, once at start.
    static void setArguments(int argc, const char* const* argv);

    /// The defaults of a domain; throws `platform::Error` (POSIX) for a name that is no plain file name.
    explicit UserDefaults(std::string domain);

    /// The file that holds the domain.
    const std::filesystem::path& path() const { return path_; }

    /// The value under a key: the command line's first, then the domain's.
    std::optional<PropertyList> object(const std::string& key) const;
    /// A string's value or an integer's or real number's text; nothing for other kinds or a missing key.
    std::optional<std::string> string(const std::string& key) const;
    void set(PropertyList value, const std::string& key);
    void removeObject(const std::string& key);
    /// Writes changes that could not be written yet and reads what others wrote; false on failure.
    bool synchronize();

private:
    // Which version of the file the cache holds: device, inode, size and change time.
    using FileStamp = std::vector<long long>;

    void refresh() const;
    bool writePending();
    std::optional<PropertyList> lookup(const std::string& key) const;

    std::string domain_;
    std::filesystem::path path_;
    mutable std::mutex mutex_;
    mutable PropertyList stored_;
    mutable std::optional<FileStamp> stamp_;
    mutable bool unreadable_ = false;
    std::map<std::string, std::optional<PropertyList>> pending_;
};

} // namespace platform
