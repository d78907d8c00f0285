#include "platform/analytics/AnonymousId.h"

#include "platform/analytics/AnalyticsLog.h"
#include "platform/analytics/PrivateFile.h"
#include "platform/analytics/Uuid.h"
#include "platform/foundation/Error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace platform::analytics {
namespace {

std::optional<std::string> storedId(const std::filesystem::path& file)
{
    const auto contents = PrivateFile::read(file);
    if (!contents) {
        return std::nullopt;
    }
    std::string stored = contents->substr(0, contents->find('\n'));
    if (stored.size() == 36) {
        return stored;
    }
    return std::nullopt;
}

} // namespace

std::string loadOrCreateAnonymousId(const std::filesystem::path& folder)
{
    const auto file = folder / "anonymous-id";
    if (auto stored = storedId(file)) {
        return *stored;
    }
    const std::string created = makeUuid();
    const auto temporary = folder / ("anonymous-id." + created + ".tmp");
    {
        const PrivateFile output(temporary, O_WRONLY | O_CREAT | O_EXCL);
        const std::string line = created + '\n';
        if (!output.isOpen() || ::write(output.descriptor(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            analyticsLog().error("Could not store the analytics anonymous id: %{public}@", {Error::posix(errno)});
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return created;
        }
    }
    // A link is made only where there is no file yet: of clients starting together, the first one
    // stores its id and the others take it up.
    std::error_code error;
    std::filesystem::create_hard_link(temporary, file, error);
    if (!error) {
        std::filesystem::remove(temporary, error);
        return created;
    }
    if (auto stored = storedId(file)) {
        std::filesystem::remove(temporary, error);
        return *stored;
    }
    // An unreadable leftover, or a file system without links: put this id in its place.
    std::filesystem::rename(temporary, file, error);
    if (error) {
        analyticsLog().error("Could not store the analytics anonymous id: %{public}s", {error.message()});
    }
    return created;
}

} // namespace platform::analytics
