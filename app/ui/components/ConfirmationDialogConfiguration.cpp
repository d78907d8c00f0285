/*
 * Builds the installer's two confirmation dialogs and turns their buttons into variants for QML.
 * Each title, message and button label is looked up through localizedString when the factory runs,
 * except the message that continueInstallation is given, which is stored as given. In both dialogs
 * the cancel-role button comes second.
 */
#include "app/ui/components/ConfirmationDialogConfiguration.h"

#include "app/ui/LocalizationKey.h"

namespace app {

// The go-back button gets an empty lambda, so choosing it runs nothing. Only the cancel-role
// button carries closeAction.
ConfirmationDialogConfiguration ConfirmationDialogConfiguration::closeConfirmation(std::function<void()> closeAction)
{
    return {localizedString(LocalizationKey::youHaventFinishedYet),
            localizedString(LocalizationKey::cancelInstallationMessage),
            {
                ButtonConfiguration(localizedString(LocalizationKey::goBack), std::nullopt, [] {}),
                ButtonConfiguration(localizedString(LocalizationKey::closeAnyway), ButtonConfiguration::Role::cancel,
                                    std::move(closeAction)),
            }};
}

// Here the roles are reversed: the first button, with no role, carries continueAction, and the
// cancel-role button runs nothing.
ConfirmationDialogConfiguration ConfirmationDialogConfiguration::continueInstallation(QString message,
                                                                                     std::function<void()> continueAction)
{
    return {localizedString(LocalizationKey::continueInstallation),
            std::move(message),
            {
                ButtonConfiguration(localizedString(LocalizationKey::continue_), std::nullopt, std::move(continueAction)),
                ButtonConfiguration(localizedString(LocalizationKey::cancel), ButtonConfiguration::Role::cancel, [] {}),
            }};
}

// Each button is wrapped with QVariant::fromValue, so QML receives gadget values whose title,
// isCancel and run it can reach. Reserving first avoids regrowth while appending.
QVariantList ConfirmationDialogConfiguration::buttonList() const
{
    QVariantList list;
    list.reserve(buttons_.size());
    for (const auto& button : buttons_)
        list.append(QVariant::fromValue(button));
    return list;
}

} // namespace app
