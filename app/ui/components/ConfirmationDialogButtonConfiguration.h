#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace app {

/// One button of a confirmation dialog: its localised title, its role and the action it runs.
class ConfirmationDialogButtonConfiguration {
    Q_GADGET
    QML_VALUE_TYPE(confirmationDialogButtonConfiguration)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isCancel READ isCancel CONSTANT)

public:
    /// Only the cancel role is used; other buttons have none.
    enum class Role { cancel };

    ConfirmationDialogButtonConfiguration() = default;
    ConfirmationDialogButtonConfiguration(QString title, std::optional<Role> role, std::function<void()> action)
        : title_(std::move(title)), role_(role), action_(std::move(action))
    {
    }

    const QString& title() const { return title_; }
    const std::optional<Role>& role() const { return role_; }
    bool isCancel() const { return role_ == Role::cancel; }

    /// Runs the button's action.
    Q_INVOKABLE void run() const
    {
        if (action_)
            action_();
    }

    // Actions cannot be compared; two buttons are the same when they look the same.
    friend bool operator==(const ConfirmationDialogButtonConfiguration& a, const ConfirmationDialogButtonConfiguration& b)
    {
        return a.title_ == b.title_ && a.role_ == b.role_;
    }

private:
    QString title_;
    std::optional<Role> role_;
    std::function<void()> action_;
};

} // namespace app
