/*
 * Maps an installation state to the QML page the main window loads and to the initial properties
 * that page receives. QML passes the state as an int, which both methods cast back to
 * InstallationState. Each page's model comes from the main window model's getter for that state,
 * and only the all-set page also receives the window manager.
 */
#include "app/ui/PageSwitch.h"

#include "app/services/models/MainWindowModel.h"
#include "app/ui/WindowManager.h"

namespace app {

QUrl PageSwitch::pageUrl(InstallationState state)
{
    switch (state) {
    case InstallationState::configuration:
        return QUrl("qrc:/QVInstaller/pages/InstallationConfigurationPage.qml");
    case InstallationState::authorizationError:
        return QUrl("qrc:/QVInstaller/pages/AuthorizationErrorView.qml");
    case InstallationState::installation:
        return QUrl("qrc:/QVInstaller/pages/InstallingPageView.qml");
    case InstallationState::allSet:
        return QUrl("qrc:/QVInstaller/pages/AllSetView.qml");
    }
    // Reached for a value outside the four states, such as an out-of-range int from QML; the
    // answer is then an empty URL.
    return {};
}

QVariantMap PageSwitch::pageProperties(int state, MainWindowModel* model, WindowManager* windowManager) const
{
    // Without a main window model there is nothing to hand the page, so every state gets an empty
    // map.
    if (model == nullptr)
        return {};
    switch (static_cast<InstallationState>(state)) {
    case InstallationState::configuration:
        return {{"model", QVariant::fromValue(model->installationConfigurationModel())}};
    case InstallationState::authorizationError:
        return {{"model", QVariant::fromValue(model->authorizationErrorModel())}};
    case InstallationState::installation:
        return {{"model", QVariant::fromValue(model->installingPageModel())}};
    case InstallationState::allSet:
        return {{"model", QVariant::fromValue(model->allSetModel())},
                {"windowManager", QVariant::fromValue(windowManager)}};
    }
    return {};
}

} // namespace app
