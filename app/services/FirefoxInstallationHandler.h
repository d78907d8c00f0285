#pragma once

#include "app/services/FirefoxInstallationHandlerProtocol.h"
#include "app/services/WorkspaceProtocol.h"

#include "platform/di/Injected.h"
#include "platform/foundation/Url.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

/// The extension's page on the Firefox add-ons site, parsed once; nothing when it does not parse.
const std::optional<platform::Url>& firefoxExtensionPageURL();

/// Opens Firefox itself on the extension's add-ons page, where the user adds the extension.
class FirefoxInstallationHandler final : public FirefoxInstallationHandlerProtocol {
public:
    class Error : public std::exception {
    public:
        enum class Case { firefoxAppMissing, urlResolutionFailure };

        explicit Error(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        /// The case name.
        const char* what() const noexcept override;
        std::string description() const { return what(); }
        friend bool operator==(const Error& a, const Error& b) { return a.case_ == b.case_; }

    private:
        Case case_;
    };

    QCoro::Task<> installExtension() override;

private:
    struct Target {
        platform::Url page;
        std::filesystem::path application;
    };
    /// The page and Firefox's application; throws `Error` after logging.
    Target target();

    platform::di::Injected<WorkspaceProtocol> workspace_{"workspace"};
};

} // namespace app
