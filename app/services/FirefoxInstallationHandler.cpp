/*
 * Opens Firefox's application on the extension's add-ons page. target() resolves the page address,
 * parsed once into a static, and Firefox's application through the injected workspace. It logs a
 * fault and throws the matching error case when either one is missing. installExtension then hands
 * both to the workspace's asynchronous open and logs once that completes.
 */
#include "app/services/FirefoxInstallationHandler.h"

#include "app/services/AppLogger.h"

namespace app {

const std::optional<platform::Url>& firefoxExtensionPageURL()
{
    // Parsed on the first call only; a failed parse is kept as nothing, and target() reports it on
    // every call.
    static const auto url = platform::Url::parse("https://addons.mozilla.org/firefox/addon/quorvel-password-manager/");
    return url;
}

const char* caseName(FirefoxInstallationHandlerErrorCase errorCase)
{
    switch (errorCase) {
    case FirefoxInstallationHandlerErrorCase::firefoxAppMissing: return "firefoxAppMissing";
    case FirefoxInstallationHandlerErrorCase::urlResolutionFailure: return "urlResolutionFailure";
    }
    // Reached only for a value outside the two enumerators.
    return "";
}

FirefoxInstallationHandler::Target FirefoxInstallationHandler::target()
{
    const auto& page = firefoxExtensionPageURL();
    // The page is checked first, so when both the page and the application are missing, the error
    // is urlResolutionFailure.
    if (!page) {
        logger().fault("The link to the extension could not be resolved!");
        throw Error(Error::Case::urlResolutionFailure);
    }
    auto firefox = workspace_->urlForApplication(core::QVBrowser::firefox());
    if (!firefox) {
        logger().fault("Did not find Firefox app - this function should not be called on such code paths!");
        throw Error(Error::Case::firefoxAppMissing);
    }
    return Target{*page, std::move(*firefox)};
}

QCoro::Task<> FirefoxInstallationHandler::installExtension()
{
    // Fails before the first co_await when target() throws, so no open is attempted.
    Target firefox = target();
    // Built element by element: GCC 12 rejects a braced list's backing array inside a coroutine.
    std::vector<platform::Url> urls;
    urls.push_back(std::move(firefox.page));
    co_await workspace_->open(std::move(urls), std::move(firefox.application), platform::workspace::OpenConfiguration{});
    logger().debug("Successfully opened Firefox.app with a tab leading to the extension URL.");
}

} // namespace app
