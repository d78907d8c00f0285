#pragma once

#include "app/ui/components/ConfirmationDialogButtonConfiguration.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace app {

/// A confirmation dialog's title, message and buttons, in display order; texts are already localised.
class ConfirmationDialogConfiguration {
    Q_GADGET
    QML_VALUE_TYPE(confirmationDialogConfiguration)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QVariantList buttons READ buttonList CONSTANT)

public:
    using ButtonConfiguration = ConfirmationDialogButtonConfiguration;

    ConfirmationDialogConfiguration() = default;
    ConfirmationDialogConfiguration(QString title, QString message, QList<ButtonConfiguration> buttons)
        : title_(std::move(title)), message_(std::move(message)), buttons_(std::move(buttons))
    {
    }

    /// Asks before the window closes while the Firefox step is still to be done; `closeAction`
    /// runs when the user closes anyway.
    static ConfirmationDialogConfiguration closeConfirmation(std::function<void()> closeAction);
    /// Asks before an installation removes a deselected extension; `message` is shown as given and
    /// `continueAction` runs when the user agrees.
    static ConfirmationDialogConfiguration continueInstallation(QString message, std::function<void()> continueAction);

    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    const QList<ButtonConfiguration>& buttons() const { return buttons_; }
    QVariantList buttonList() const;

    friend bool operator==(const ConfirmationDialogConfiguration&, const ConfirmationDialogConfiguration&) = default;

private:
    QString title_;
    QString message_;
    QList<ButtonConfiguration> buttons_;
};

} // namespace app
