#pragma once

#include "app/services/models/AllSetModel.h"
#include "app/services/models/AuthorizationErrorModel.h"
#include "app/services/models/InstallationConfigurationModel.h"
#include "app/services/models/InstallingPageModel.h"
#include "app/services/models/MainWindowModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The services' models as QML types of this module. The main window makes its MainWindowModel;
// the pages are given their models by it.

struct MainWindowModelForeign {
    Q_GADGET
    QML_FOREIGN(app::MainWindowModel)
    QML_NAMED_ELEMENT(MainWindowModel)
};

struct InstallationConfigurationModelForeign {
    Q_GADGET
    QML_FOREIGN(app::InstallationConfigurationModel)
    QML_NAMED_ELEMENT(InstallationConfigurationModel)
    QML_UNCREATABLE("Made by the main window model")
};

struct InstallingPageModelForeign {
    Q_GADGET
    QML_FOREIGN(app::InstallingPageModel)
    QML_NAMED_ELEMENT(InstallingPageModel)
    QML_UNCREATABLE("Made by the main window model")
};

struct AuthorizationErrorModelForeign {
    Q_GADGET
    QML_FOREIGN(app::AuthorizationErrorModel)
    QML_NAMED_ELEMENT(AuthorizationErrorModel)
    QML_UNCREATABLE("Made by the main window model")
};

struct AllSetModelForeign {
    Q_GADGET
    QML_FOREIGN(app::AllSetModel)
    QML_NAMED_ELEMENT(AllSetModel)
    QML_UNCREATABLE("Made by the main window model")
};
