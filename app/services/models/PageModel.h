#pragma once

#include "app/services/models/ApplicationDelegate.h"

#include <QObject>

namespace app {

/// A page's model: a main-thread object that reaches the shared environment only through its weak
/// delegate, which the main-window model sets.
class PageModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    ApplicationDelegate* applicationDelegate() const { return applicationDelegate_.get(); }
    void setApplicationDelegate(ApplicationDelegate* delegate) { applicationDelegate_.reset(delegate); }

private:
    WeakApplicationDelegate applicationDelegate_;
};

} // namespace app
