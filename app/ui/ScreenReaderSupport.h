#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace app {

/// Lets the window's QML have its controls answer screen readers through the application's own
/// interfaces (`AccessibleControl`), before it makes the first control.
class ScreenReaderSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    /// Installs the interfaces' factory; later calls do nothing.
    Q_INVOKABLE static void install();
};

} // namespace app
