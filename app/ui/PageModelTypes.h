#pragma once

#include "app/services/models/MainWindowModel.h"

#include <QObject>
#include <QtQml/qqml.h>

// The main window's model as a QML type of this module, made by the main window itself. The pages
// are given their models by it and reach them through their properties.

struct MainWindowModelForeign {
    Q_GADGET
    QML_FOREIGN(app::MainWindowModel)
    QML_NAMED_ELEMENT(MainWindowModel)
};
