/*
 * Keeps the one AppEnvironment the pages share, plus the splash flag, and exposes both to QML
 * along with the four page models. It is every page model's ApplicationDelegate: each setter
 * writes one field and then emits that field's signal, even when the value is unchanged. Pages
 * read the environment only as a copy, through environment().
 */
#pragma once

#include "app/services/AppServiceKeys.h"
#include "app/services/models/AllSetModel.h"
#include "app/services/models/ApplicationDelegate.h"
#include "app/services/models/AuthorizationErrorModel.h"
#include "app/services/models/InstallationConfigurationModel.h"
#include "app/services/models/InstallingPageModel.h"

#include "platform/di/Injected.h"

#include <QObject>

namespace app {

/// The window's state: the shared environment, the end of the splash and the four page models,
/// resolved from the container with itself as their delegate. Made by the window's root view (not
/// final: QML makes it through a type derived from it).
class MainWindowModel : public QObject, public ApplicationDelegate {
    Q_OBJECT
    Q_PROPERTY(app::InstallationConfigurationModel* installationConfigurationModel READ installationConfigurationModel CONSTANT)
    Q_PROPERTY(app::InstallingPageModel* installingPageModel READ installingPageModel CONSTANT)
    Q_PROPERTY(app::AllSetModel* allSetModel READ allSetModel CONSTANT)
    Q_PROPERTY(app::AuthorizationErrorModel* authorizationErrorModel READ authorizationErrorModel CONSTANT)
    Q_PROPERTY(QString installationDomain READ installationDomainName NOTIFY installationDomainChanged)
    Q_PROPERTY(int installationOptions READ installationOptionsValue NOTIFY installationOptionsChanged)
    Q_PROPERTY(app::InstallationState installationState READ installationState NOTIFY installationStateChanged)
    Q_PROPERTY(bool setupFinished READ setupFinished NOTIFY setupFinishedChanged)

public:
    explicit MainWindowModel(QObject* parent = nullptr);

    // QML gets a raw pointer; the injected handle keeps the object it resolved.
    InstallationConfigurationModel* installationConfigurationModel() const { return installationConfigurationModel_.get().get(); }
    InstallingPageModel* installingPageModel() const { return installingPageModel_.get().get(); }
    AllSetModel* allSetModel() const { return allSetModel_.get().get(); }
    AuthorizationErrorModel* authorizationErrorModel() const { return authorizationErrorModel_.get().get(); }

    // Returned by value, so a page reads a snapshot that later setter calls do not change.
    AppEnvironment environment() const override { return environment_; }
    void setInstallationDomain(JobDomain domain) override;
    void setInstallationOptions(core::QVInstallationOptions options) override;
    void setInstallationState(InstallationState state) override;
    bool setupFinished() const override { return setupFinished_; }
    void setSetupFinished(bool finished) override;
    QObject* delegateObject() override { return this; }

    QString installationDomainName() const { return rawValue(environment_.installationDomain); }
    // The options' raw bits as an int; in the tests' cases chrome is 1, edge 2 and firefox 4, so
    // chrome with edge gives 3.
    int installationOptionsValue() const { return static_cast<int>(environment_.installationOptions.rawValue()); }
    InstallationState installationState() const { return environment_.installationState; }

signals:
    void installationDomainChanged();
    void installationOptionsChanged();
    void installationStateChanged();
    void setupFinishedChanged();

private:
    platform::di::LazyInjected<InstallationConfigurationModel> installationConfigurationModel_{keys::installationConfigurationModel};
    platform::di::LazyInjected<InstallingPageModel> installingPageModel_{keys::installingPageModel};
    platform::di::LazyInjected<AllSetModel> allSetModel_{keys::allSetModel};
    platform::di::LazyInjected<AuthorizationErrorModel> authorizationErrorModel_{keys::authorizationErrorModel};
    // The only copy of the shared state; the pages change it through the setters above.
    AppEnvironment environment_;
    // False until the configuration model's start-up detection ends the splash.
    bool setupFinished_ = false;
};

} // namespace app
