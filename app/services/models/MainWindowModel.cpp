#include "app/services/models/MainWindowModel.h"

namespace app {

MainWindowModel::MainWindowModel(QObject* parent) : QObject(parent)
{
    // The configuration model starts its detection from the event loop, after this constructor has
    // returned, so it already has its delegate by then.
    installationConfigurationModel_->setApplicationDelegate(this);
    installingPageModel_->setApplicationDelegate(this);
    authorizationErrorModel_->setApplicationDelegate(this);
    allSetModel_->setApplicationDelegate(this);
}

void MainWindowModel::setInstallationDomain(JobDomain domain)
{
    environment_.installationDomain = domain;
    emit installationDomainChanged();
}

void MainWindowModel::setInstallationOptions(core::QVInstallationOptions options)
{
    environment_.installationOptions = options;
    emit installationOptionsChanged();
}

void MainWindowModel::setInstallationState(InstallationState state)
{
    environment_.installationState = state;
    emit installationStateChanged();
}

void MainWindowModel::setSetupFinished(bool finished)
{
    setupFinished_ = finished;
    emit setupFinishedChanged();
}

} // namespace app
