#pragma once

#include "core/QVBrowser.h"
#include "platform/foundation/Url.h"
#include "platform/workspace/OpenConfiguration.h"
#include "platform/workspace/RunningApplication.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>
#include <vector>

namespace app {

/// The desktop's workspace as the application uses it: opening web addresses and finding browsers.
class WorkspaceProtocol {
public:
    virtual ~WorkspaceProtocol() = default;

    /// Opens the address in the default application for its scheme; whether the platform took the request.
    virtual bool open(const platform::Url& url) = 0;
    /// Opens the addresses with the application at `applicationURL` without blocking the thread; the started application, or the platform's error thrown unchanged.
    virtual QCoro::Task<platform::workspace::RunningApplication> open(std::vector<platform::Url> urls, std::filesystem::path applicationURL, platform::workspace::OpenConfiguration configuration) = 0;
    /// The address of the browser's application by its bundle identifier; nothing when the system knows none.
    virtual std::optional<std::filesystem::path> urlForApplication(const core::QVBrowser& browser) = 0;
};

} // namespace app
