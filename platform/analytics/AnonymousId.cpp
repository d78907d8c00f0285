#include "platform/analytics/AnonymousId.h"

#include "platform/analytics/AnalyticsLog.h"
#include "platform/analytics/Uuid.h"

#include <fstream>
#include <system_error>

namespace platform::analytics {

std::string loadOrCreateAnonymousId(const std::filesystem::path& folder)
{
    const auto file = folder / "anonymous-id";
    {
        std::ifstream input(file);
        std::string stored;
        if (input && std::getline(input, stored) && stored.size() == 36) {
            return stored;
        }
    }
    const std::string created = makeUuid();
    const auto temporary = folder / "anonymous-id.tmp";
    {
        std::ofstream output(temporary, std::ios::trunc);
        output << created << '\n';
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        analyticsLog().error("Could not store the analytics anonymous id: %{public}s", {error.message()});
    }
    return created;
}

} // namespace platform::analytics
