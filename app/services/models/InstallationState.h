#pragma once

#include <QObject>

namespace app {

/// Holds the page state's meta-object, so that the window can name the states.
class InstallationStates {
    Q_GADGET
public:
    /// Which page the window shows.
    enum class InstallationState { configuration, authorizationError, installation, allSet };
    Q_ENUM(InstallationState)
};

using InstallationState = InstallationStates::InstallationState;

} // namespace app
