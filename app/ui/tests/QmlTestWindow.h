#pragma once

#include "app/ui/tests/GuiApplication.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace app::testing {

/// A window made from QML text on the offscreen platform. `beforeItems` runs once the text's imports
/// have loaded Qt Quick and before its items are made, as the application installs its accessibility
/// factories: Qt keeps the first interface it makes for an object.
class QmlTestWindow {
public:
    QmlTestWindow(const char* qml, void (*beforeItems)()) : engine_((guiApplication(), std::make_unique<QQmlEngine>()))
    {
        QQmlComponent component(engine_.get());
        component.setData(qml, QUrl());
        beforeItems();
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        error_ = component.errorString().toStdString();
    }

    ~QmlTestWindow()
    {
        window_.reset();
        engine_.reset();
    }

    /// The window; null when the text did not make one (`error` says why).
    QQuickWindow* window() const { return window_.get(); }
    const std::string& error() const { return error_; }
    QQuickItem* item(const char* objectName) const { return window_->findChild<QQuickItem*>(objectName); }

private:
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::string error_;
};

} // namespace app::testing
