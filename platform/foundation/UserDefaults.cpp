/*
 * Keeps per-domain settings in an XML property list file and answers lookups from three layers in
 * order: the command-line pairs shared by the whole process, this object's unwritten changes, then
 * a cached copy of the file. The cache is reread only when the file's stat stamp differs from the
 * one recorded at the last read or write, so values written by other processes show on the next
 * lookup. Each set or removal is recorded in pending_ and then written by merging it onto a fresh
 * read of the file. mutex_ guards the cache and pending changes; a separate mutex guards the
 * argument pairs.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Shared by every UserDefaults instance, so command-line pairs override the same keys in every
// domain; only setArguments fills it.
std::mutex argumentsMutex;
PropertyList::Dictionary argumentDomain;

fs::path configurationFolder()
{
    // Relative values are ignored, as the XDG rules ask.
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value != nullptr && value[0] == '/')
        return value;
    return homeDirectory() / ".config";
}

// Shortest text that reads back as the same double, e.g. 0.25 gives "0.25".
std::string numberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Nothing when the file is missing; an error when it exists but cannot be statted.
std::optional<std::vector<long long>> stampOf(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        // A failed stat gives the one-element stamp {-1}, which differs from any five-element
        // stamp, so the file is reread; two failures in a row compare equal and keep the cache.
        return std::vector<long long>{-1};
    }
    return std::vector<long long>{static_cast<long long>(info.st_dev), static_cast<long long>(info.st_ino),
                                  static_cast<long long>(info.st_size), static_cast<long long>(info.st_ctim.tv_sec),
                                  static_cast<long long>(info.st_ctim.tv_nsec)};
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    // Built once, on the first call: without a bundle identifier the domain is the executable's
    // file name, and without an executable path it is "defaults".
    static UserDefaults defaults([] {
        const auto& bundle = Bundle::main();
        if (auto identifier = bundle.bundleIdentifier())
            return *identifier;
        return bundle.executablePath().value_or("defaults").filename().string();
    }());
    return defaults;
}

void UserDefaults::setArguments(int argc, const char* const* argv)
{
    PropertyList::Dictionary pairs;
    // Only "-Key value" pairs count: a word not starting with '-' or a bare "-" is skipped on its
    // own, and a last "-Key" with no value after it is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.size() < 2 || argument.front() != '-')
            continue;
        const std::string key(argument.substr(1));
        // A repeated key keeps its last value: "-a 1 -a 2" leaves only a = "2".
        std::erase_if(pairs, [&](const auto& entry) { return entry.first == key; });
        pairs.emplace_back(key, std::string(argv[i + 1]));
        ++i;
    }
    const std::lock_guard lock(argumentsMutex);
    // The new pairs replace all earlier ones at once, under the lock.
    argumentDomain = std::move(pairs);
}

UserDefaults::UserDefaults(std::string domain) : domain_(std::move(domain))
{
    // These checks keep the file name a single entry inside the configuration folder.
    if (domain_.empty() || domain_ == "." || domain_ == ".." || domain_.find('/') != std::string::npos ||
        domain_.find('\0') != std::string::npos)
        throw Error::posix(EINVAL);
    // The path is fixed here, so a later change to XDG_CONFIG_HOME does not move it.
    path_ = configurationFolder() / (domain_ + ".plist");
}

void UserDefaults::refresh() const
{
    auto stamp = stampOf(path_);
    // A missing file has no stamp, so it never matches and is checked again on every call.
    if (stamp && stamp_ && *stamp == *stamp_)
        return;
    stored_ = PropertyList{};
    unreadable_ = false;
    if (stamp) {
        std::ifstream in(path_, std::ios::binary);
        const std::string xml{std::istreambuf_iterator<char>(in), {}};
        try {
            auto read = PropertyList::fromXml(xml);
            // The root must be a dictionary; a stream error, a parse error or another kind of root
            // marks the file unreadable and leaves the cache reset.
            if (!in.bad() && read.dictionary() != nullptr)
                stored_ = std::move(read);
            else
                unreadable_ = true;
        } catch (const Error&) {
            unreadable_ = true;
        }
    }
    stamp_ = std::move(stamp);
}

std::optional<PropertyList> UserDefaults::lookup(const std::string& key) const
{
    {
        // This lock is released before mutex_ is taken, so the two are never held together.
        const std::lock_guard lock(argumentsMutex);
        for (const auto& [name, value] : argumentDomain) {
            if (name == key)
                return value;
        }
    }
    const std::lock_guard lock(mutex_);
    // A pending removal is stored as nothing and is returned here, hiding the file's value.
    if (const auto change = pending_.find(key); change != pending_.end())
        return change->second;
    refresh();
    if (const auto* value = stored_.find(key))
        return *value;
    return std::nullopt;
}

std::optional<PropertyList> UserDefaults::object(const std::string& key) const
{
    return lookup(key);
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    const auto value = lookup(key);
    if (!value)
        return std::nullopt;
    if (const auto* text = value->string())
        return *text;
    // Integers and reals are turned into text, e.g. 8080 becomes "8080"; booleans and other kinds
    // give nothing.
    if (const auto integer = value->integer())
        return std::to_string(*integer);
    if (const auto real = value->real())
        return numberText(*real);
    return std::nullopt;
}

void UserDefaults::set(PropertyList value, const std::string& key)
{
    const std::lock_guard lock(mutex_);
    // If the write fails the change stays in pending_ and is written with the next change or by
    // synchronize.
    pending_[key] = std::move(value);
    writePending();
}

void UserDefaults::removeObject(const std::string& key)
{
    const std::lock_guard lock(mutex_);
    pending_[key] = std::nullopt;
    writePending();
}

bool UserDefaults::synchronize()
{
    const std::lock_guard lock(mutex_);
    if (!pending_.empty())
        return writePending();
    // With nothing pending, only reports whether the file could be read; a missing file counts as
    // success.
    refresh();
    return !unreadable_;
}

// Writes the file again with the pending changes on top of what it holds now. A file that exists but
// cannot be read is left alone rather than replaced by what little this process knows.
bool UserDefaults::writePending()
{
    // Callers hold mutex_. Rereading first makes the merge start from what other processes wrote
    // since the last read.
    refresh();
    if (unreadable_)
        return false;
    PropertyList merged = stored_;
    for (const auto& [key, value] : pending_) {
        if (value)
            merged.set(key, *value);
        else
            merged.remove(key);
    }
    std::error_code error;
    // A failure here is not reported on its own; createFile then fails.
    fs::create_directories(path_.parent_path(), error);
    const auto xml = merged.toXml();
    // The file is created with read and write permission for its owner only.
    if (!FileManager::defaultManager().createFile(path_.string(), std::vector<std::uint8_t>(xml.begin(), xml.end()),
                                                  FileAttributes{0600}))
        return false;
    stored_ = std::move(merged);
    // Recording the new stamp keeps the next lookup from rereading the file just written.
    stamp_ = stampOf(path_);
    pending_.clear();
    return true;
}

} // namespace platform
