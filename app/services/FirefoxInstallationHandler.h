#pragma once

#include "app/services/AppServiceKeys.h"
#include "app/services/FirefoxInstallationHandlerProtocol.h"
#include "app/services/WorkspaceProtocol.h"

#include "platform/di/Injected.h"
#include "platform/foundation/CaseError.h"
#include "platform/foundation/Url.h"

#include <filesystem>
#include <optional>
#include <string>

namespace app {

/// The extension's page on the Firefox add-ons site, parsed once; nothing when it does not parse.
const std::optional<platform::Url>& firefoxExtensionPageURL();

enum class FirefoxInstallationHandlerErrorCase { firefoxAppMissing, urlResolutionFailure };
const char* caseName(FirefoxInstallationHandlerErrorCase errorCase);

/// Opens Firefox itself on the extension's add-ons page, where the user adds the extension.
class FirefoxInstallationHandler final : public FirefoxInstallationHandlerProtocol {
public:
    class Error : public platform::CaseError<FirefoxInstallationHandlerErrorCase> {
    public:
        using CaseError::CaseError;
    };

    QCoro::Task<> installExtension() override;

private:
    struct Target {
        platform::Url page;
        std::filesystem::path application;
    };
    /// The page and Firefox's application; throws `Error` after logging.
    Target target();

    platform::di::Injected<WorkspaceProtocol> workspace_{keys::workspace};
};

} // namespace app
