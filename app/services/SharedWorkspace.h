/*
 * Declares the stateless workspace adapter. Each override delegates to the shared browser
 * workspace. The asynchronous `open` returns a task that must be awaited to get the started
 * application or the rethrown platform exception.
 */
#pragma once

#include "app/services/WorkspaceProtocol.h"

namespace app {

/// `WorkspaceProtocol` over the workspace that knows the browsers.
class SharedWorkspace final : public WorkspaceProtocol {
public:
    bool open(const platform::Url& url) override;
    QCoro::Task<platform::workspace::RunningApplication> open(std::vector<platform::Url> urls,
                                                              std::filesystem::path applicationURL,
                                                              platform::workspace::OpenConfiguration configuration) override;
    std::optional<std::filesystem::path> urlForApplication(const core::QVBrowser& browser) override;
};

} // namespace app
