#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

/// Texts the pages build at run time: the linked sentences of the configuration page, the bundle's
/// copyright and the installing page's percentage; and the opening of a link in the default browser.
class PageTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString zeroAvailableInstallationOptionsText READ zeroAvailableInstallationOptionsText CONSTANT)
    Q_PROPERTY(QString termsOfServiceText READ termsOfServiceText CONSTANT)
    Q_PROPERTY(QString copyright READ copyright CONSTANT)
public:
    using QObject::QObject;

    /// "no_installation_options_available", its link text linked to the download page.
    static QString zeroAvailableInstallationOptionsText();
    /// "terms_of_service_agreement", linked to the terms of service and the privacy notice.
    static QString termsOfServiceText();
    static QString copyright();

    /// The fraction as a whole percentage, "%.0f%%".
    Q_INVOKABLE static QString percentage(double fraction);
    /// Opens a web address in the default browser through the workspace.
    Q_INVOKABLE static bool openLink(const QString& address);
};

} // namespace app
