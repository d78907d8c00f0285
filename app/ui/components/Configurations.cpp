/*
 * Turns QML arguments into configuration values. Asset names become image and colour resources of
 * the code's resource bundle, and a badge is taken from a QVariant only when it holds a
 * QVBadgeConfiguration. QML functions become std::function actions for the confirmation dialogs.
 */
#include "app/ui/components/Configurations.h"

#include "app/ui/ResourceBundle.h"

namespace app {

namespace {

// Runs a QML function; anything else runs nothing.
std::function<void()> actionOf(const QJSValue& function)
{
    if (!function.isCallable())
        return {};
    // The lambda keeps its own copy of the QJSValue, so the function can still be called after
    // this QML call returns; its result is discarded.
    return [function] { function.call(); };
}

} // namespace

QVBadgeConfiguration Configurations::badge(const QString& imageName, const QString& labelKey,
                                           const QString& foregroundColorName, const QString& backgroundColorName) const
{
    const auto& bundle = ResourceBundle::forCode();
    return {ImageResource(imageName, bundle), labelKey, ColorResource(foregroundColorName, bundle),
            ColorResource(backgroundColorName, bundle)};
}

InstallationItemConfiguration Configurations::installationItem(const QString& imageName, const QString& titleKey,
                                                               const QString& descriptionKey, const QVariant& badge) const
{
    std::optional<QVBadgeConfiguration> badgeConfiguration;
    // The metatype must match exactly, so undefined, null or any other value gives an item without
    // a badge.
    if (badge.metaType() == QMetaType::fromType<QVBadgeConfiguration>())
        badgeConfiguration = badge.value<QVBadgeConfiguration>();
    return {ImageResource(imageName, ResourceBundle::forCode()), titleKey, descriptionKey, badgeConfiguration};
}

ConfirmationDialogConfiguration Configurations::closeConfirmation(const QJSValue& closeAction) const
{
    return ConfirmationDialogConfiguration::closeConfirmation(actionOf(closeAction));
}

ConfirmationDialogConfiguration Configurations::continueInstallation(const QString& message,
                                                                     const QJSValue& continueAction) const
{
    return ConfirmationDialogConfiguration::continueInstallation(message, actionOf(continueAction));
}

} // namespace app
