#include "platform/analytics/AnonymousId.h"

#include "platform/analytics/AnalyticsLog.h"
#include "platform/analytics/Uuid.h"

#include <fstream>
#include <optional>
#include <system_error>

namespace platform::analytics {
namespace {

std::optional<std::string> storedId(const std::filesystem::path& file)
{
    std::ifstream input(file);
    std::string stored;
    if (input && std::getline(input, stored) && stored.size() == 36) {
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
        std::ofstream output(temporary, std::ios::trunc);
        output << created << '\n';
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
