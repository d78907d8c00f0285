#pragma once

#include <QCoro/QCoroTask>

namespace app {

/// Leads the user to the extension's page in Firefox.
class FirefoxInstallationHandlerProtocol {
public:
    virtual ~FirefoxInstallationHandlerProtocol() = default;

    /// Opens Firefox on the extension's add-ons page; throws when it cannot.
    virtual QCoro::Task<> installExtension() = 0;
};

} // namespace app
