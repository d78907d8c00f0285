#pragma once

#include "app/services/models/AppEnvironment.h"

#include <QObject>
#include <QPointer>

namespace app {

/// How page models read and change the shared environment. Each setter changes one field and
/// notifies once; an operation that changes several writes the state last.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual AppEnvironment environment() const = 0;
    virtual void setInstallationDomain(JobDomain domain) = 0;
    virtual void setInstallationOptions(core::QVInstallationOptions options) = 0;
    virtual void setInstallationState(InstallationState state) = 0;

    virtual bool setupFinished() const = 0;
    virtual void setSetupFinished(bool finished) = 0;

    /// The object whose life bounds the delegate's, through which page models hold it weakly.
    virtual QObject* delegateObject() = 0;
};

/// A weak reference to a delegate: none once its object is gone.
class WeakApplicationDelegate {
public:
    void reset(ApplicationDelegate* delegate)
    {
        delegate_ = delegate;
        object_ = delegate != nullptr ? delegate->delegateObject() : nullptr;
    }
    ApplicationDelegate* get() const { return object_ ? delegate_ : nullptr; }

private:
    ApplicationDelegate* delegate_ = nullptr;
    QPointer<QObject> object_;
};

} // namespace app
