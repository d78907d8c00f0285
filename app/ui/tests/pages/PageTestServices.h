#pragma once

#include "app/testsupport/FakeServices.h"

#include "platform/testsupport/TemporaryFolder.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace app::testing {

/// What the page tests steer and observe: the application's registrations with fakes in place of the
/// desktop, the daemon, authorization and analytics, and the real extension manager writing under a
/// temporary home and platform root. QML reaches it as the singleton `PageTestServices`.
class PageTestServices : public QObject {
    Q_OBJECT
public:
    PageTestServices();

    /// Fresh fakes, registrations and folders; every page model made afterwards uses them.
    Q_INVOKABLE void reset();

    /// The browsers (by bundle identifier) that are installed; the others are missing.
    Q_INVOKABLE void setInstalledBrowsers(const QStringList& bundleIdentifiers);
    /// The default browser by bundle identifier; empty for none.
    Q_INVOKABLE void setDefaultBrowser(const QString& bundleIdentifier);
    /// Writes the browser's descriptor for the current user (1) or for all users (2).
    Q_INVOKABLE void installDescriptor(const QString& bundleIdentifier, int domain);
    Q_INVOKABLE bool descriptorExists(const QString& bundleIdentifier, int domain) const;
    /// Makes the daemon need blessing, which fails as a refused administrator right does.
    Q_INVOKABLE void refuseAuthorization();
    /// Makes every installation through the daemon fail.
    Q_INVOKABLE void failDaemonInstallations();

    Q_INVOKABLE QStringList trackedEvents() const;
    /// The properties of the tracked events, as JSON texts, in order.
    Q_INVOKABLE QStringList trackedProperties() const;
    Q_INVOKABLE QStringList openedUrls() const;
    Q_INVOKABLE QStringList daemonCalls() const;
    Q_INVOKABLE int terminations() const;

private:
    std::unique_ptr<platform::testing::TemporaryFolder> folder_;
    FakeServices fakes_;
};

} // namespace app::testing
