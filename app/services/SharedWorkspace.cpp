#include "app/services/SharedWorkspace.h"

#include "app/services/BrowserWorkspace.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <exception>
#include <thread>

namespace app {

using platform::workspace::RunningApplication;

bool SharedWorkspace::open(const platform::Url& url)
{
    return browserWorkspace().openURL(url);
}

QCoro::Task<RunningApplication> SharedWorkspace::open(std::vector<platform::Url> urls, std::filesystem::path applicationURL,
                                                      platform::workspace::OpenConfiguration configuration)
{
    // The platform call runs on a thread of its own; its outcome comes back through a future, which
    // resumes this coroutine on the caller's thread exactly once.
    QPromise<RunningApplication> promise;
    QFuture<RunningApplication> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), urls = std::move(urls), applicationURL = std::move(applicationURL),
                 configuration]() mutable {
        try {
            promise.addResult(browserWorkspace().openURLs(urls, applicationURL, configuration));
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
    }).detach();
    co_return co_await future;
}

std::optional<std::filesystem::path> SharedWorkspace::urlForApplication(const core::QVBrowser& browser)
{
    return browserWorkspace().urlForApplicationWithBundleIdentifier(browser.bundleIdentifier());
}

} // namespace app
